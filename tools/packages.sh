# Sourced by tools/run and tools/test: makes sure the Debian packages named
# in "$@" are installed, installing them as root and stopping otherwise.
sondrix_need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Please install these Debian packages first: ${missing[*]}" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]} ..." >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The label's PDF: cairo with FreeType and fontconfig, the embedded face,
# libpaper for the system's paper size, zlib for the resolution chunk of a
# PNG page, and libcups for the "CUPS" port.
# sondrix-tapes reads and writes JSON through nlohmann-json, and reads
# audio tags through TagLib and cue sheets through libcue. Text that code
# page 437 lacks is folded with ICU's transliterator.
SONDRIX_BUILD_PACKAGES=(g++ make cmake pkg-config libncurses-dev
  libcairo2-dev libfontconfig-dev libfreetype-dev libpaper-dev zlib1g-dev fonts-dejavu-core libcups2-dev
  nlohmann-json3-dev libicu-dev libtag1-dev libcue-dev)
# poppler-utils reads the label's PDF back (pdftotext, pdffonts, pdftoppm);
# the CUPS test runs a scheduler and an IPP Everywhere printer of its own
# (cupsd, ippeveprinter, pdftopdf for the queue, lpadmin, a private D-Bus);
# groff renders the manual page of sondrix-tapes; flac, vorbis-tools,
# opus-tools and lame make the audio that plan and add are tested on.
SONDRIX_TEST_PACKAGES=(libgtest-dev libgmock-dev libvterm-dev poppler-utils
  cups-daemon cups-ipp-utils cups-filters-core-drivers cups-client dbus groff-base
  flac vorbis-tools opus-tools lame)
# The benchmark sets the engine against SQLite and LMDB, times the sqlite3
# shell's .import against the tool's import, and makes its audio files with
# the flac encoder.
SONDRIX_BENCH_PACKAGES=(libsqlite3-dev liblmdb-dev sqlite3 flac)
# tools/package: CPack finds the libraries' packages with dpkg-shlibdeps
# (dpkg-dev, which runs file); the package test checks the package with
# lintian, renders the manual pages with man and loads the completion as
# bash-completion loads it (col, of bsdextrautils, plains the rendered page).
SONDRIX_PACKAGE_PACKAGES=(dpkg-dev file lintian man-db bsdextrautils bash-completion)
# The engine's fuzz targets (tools/fuzz): clang and its libFuzzer runtime.
SONDRIX_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The formatting check of .ci/run and tools/lint's clang-tidy.
SONDRIX_LINT_PACKAGES=(clang-format clang-tidy)
