# Bash completion of sondrix-tapes: its commands, their options and the
# choices of those that take one, file names where a file is expected, and
# database names from the .DAT files of the current folder.

# The base names of the databases in the current folder.
_sondrix_tapes_databases() {
  local f names=()
  for f in *.DAT *.dat; do
    [[ -f $f ]] && names+=("${f%.*}")
  done
  COMPREPLY+=($(compgen -W "${names[*]}" -- "$1"))
}

# Files (and folders on the way to them).
_sondrix_tapes_files() {
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY+=($(compgen -f -- "$1"))
}

_sondrix_tapes() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="export import check find labels plan add"
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}

  # Options that take a value, and the choices of those that have them.
  local valued="--format --tape --paper --marks --start --artist -o --output --break-after --margin --date
    --noise-reduction --bias --side-a --side-b --side-a-title --side-b-title --database"
  case $prev in
    --format)
      local formats="csv json jsonl"
      [[ $command == labels ]] && formats="pdf png"
      COMPREPLY=($(compgen -W "$formats" -- "$cur"))
      return ;;
    --tape) COMPREPLY=($(compgen -W "C46 C60 C90 C120" -- "$cur")); return ;;
    --paper) COMPREPLY=($(compgen -W "a4 letter" -- "$cur")); return ;;
    --marks) COMPREPLY=($(compgen -W "crop,fold crop fold none" -- "$cur")); return ;;
    -o | --output | --side-a | --side-b) _sondrix_tapes_files "$cur"; return ;;
    --database) _sondrix_tapes_databases "$cur"; return ;;
    --start | --artist | --break-after | --margin | --date | --noise-reduction | --bias | --side-a-title | \
      --side-b-title) return ;;
  esac

  local options
  case $command in
    export) options="--format" ;;
    import) options="--dry-run --allow-duplicates --strict" ;;
    check | find) options="" ;;
    labels) options="--artist --all -o --output --marks --paper --start --format" ;;
    plan) options="--tape --side-a --side-b --break-after --margin --recursive --no-timing --artist" ;;
    add) options="--tape --side-a --side-b --break-after --margin --recursive --no-timing --times --artist
      --dry-run --side-a-title --side-b-title --date --noise-reduction --bias --database" ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    return
  fi

  # The operands before this word: a FILE or TEXT first where the command
  # takes one, then the database.
  local i operands=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    local word=${COMP_WORDS[i]}
    if [[ $word == -* ]]; then
      [[ " ${valued//$'\n'/ } " == *" $word "* ]] && ((i++))
    else
      ((operands++))
    fi
  done
  case $command in
    import) ((operands == 0)) && _sondrix_tapes_files "$cur" || _sondrix_tapes_databases "$cur" ;;
    find) ((operands > 0)) && _sondrix_tapes_databases "$cur" ;;
    plan | add) _sondrix_tapes_files "$cur" ;;
    *) _sondrix_tapes_databases "$cur" ;;
  esac
}

complete -F _sondrix_tapes sondrix-tapes
