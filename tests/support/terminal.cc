#include "tests/support/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/codepage.h"
#include "tests/support/program_session.h"
#include "tests/support/settle_marks.h"

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longest single wait inside the pump, so that predicates on things other
// than the screen (files, time) are seen promptly and a child's exit is
// noticed even while something else holds the pty open.
constexpr milliseconds kTick(10);
// Largest window size acted upon.
constexpr int kMaxSide = 1000;

using platform::AppendUtf8;

// Decodes UTF-8; returns false on a malformed sequence.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces; 9 marks a byte that cannot
    // start a sequence.
    size_t n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;  // bad lead byte or cut short
    // The mask keeps the payload bits of the lead byte. For C3 A9, n is 1, C3 & 1F gives 3, and (3
    // << 6) | 29 gives E9.
    char32_t c = n == 0 ? b : b & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    out.push_back(c);
    i += n + 1;
  }
  return true;
}

// Returns the palette index, -1 for the default colour or -2 for a direct RGB colour. PcColour
// turns both negative values into -1, so DosAttr treats them as default.
int ColourIndex(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

// An entry without '=' is returned whole, which lets Start accept a bare name as a request to
// remove that variable.
std::string EnvName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

struct Terminal::Impl {
  Options opt;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  VTermScreenCallbacks screen_cbs{};
  VTermParserCallbacks fallbacks{};

  int master = -1;
  pid_t pid = -1;
  bool started = false;
  bool reaped = false;  // the child has been waited for
  bool eof = false;     // the pty gives no more output (EIO: no slave left)
  // The exit status, 128 plus the signal number for a killed program, or -1 when the status could
  // not be learnt.
  std::optional<int> exit_code;

  std::string output;   // every byte the program wrote
  std::string pending;  // input not yet accepted by the pty
  // WaitForQuiet measures silence from here; Start and each Feed set it anew.
  Clock::time_point last_output = Clock::now();
  int bells = 0;
  bool cursor_visible = true;
  bool altscreen = false;
  int mouse = VTERM_PROP_MOUSE_NONE;
  // Requests as (cols, rows), recorded whether or not they are acted upon.
  std::vector<std::pair<int, int>> resize_requests;

  // The test build's marks (settle_marks.h).
  std::string unfed;       // read from the pty, not yet given to the emulator
  bool settles = false;    // the program answers pings
  int last_ping = -1;      // the last ping sent
  int answered_ping = -1;  // the last ping answered
  long long pauses = 0;    // pauses begun
  bool in_pause = false;   // the last thing taken in was a pause's mark

  explicit Impl(Options o) : opt(std::move(o)) {
    if (opt.cols < 1 || opt.rows < 1 || opt.cols > kMaxSide || opt.rows > kMaxSide) {
      ADD_FAILURE() << "Terminal: " << opt.cols << "x" << opt.rows << " is not a usable size; 80x25 taken";
      opt.cols = 80;
      opt.rows = 25;
    }
    vt = vterm_new(opt.rows, opt.cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::OnOutput, this);
    screen = vterm_obtain_screen(vt);
    state = vterm_obtain_state(vt);
    vterm_screen_enable_altscreen(screen, 1);
    screen_cbs.damage = &Impl::OnDamage;
    screen_cbs.settermprop = &Impl::OnTermProp;
    screen_cbs.bell = &Impl::OnBell;
    // libvterm keeps the pointer to the callback table rather than a copy, so the tables are
    // members that live as long as vt.
    vterm_screen_set_callbacks(screen, &screen_cbs, this);
    fallbacks.csi = &Impl::OnCsi;
    vterm_state_set_unrecognised_fallbacks(state, &fallbacks, this);
    vterm_screen_reset(screen, 1);
  }

  ~Impl() {
    if (started && !reaped) {
      // Unreaped, so the pid and its process group are still ours.
      kill(-pid, SIGKILL);
      // A child whose login_tty failed leads no process group, so it is also signalled by its own
      // pid.
      kill(pid, SIGKILL);
      int st;
      while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }
    if (master >= 0) close(master);
    vterm_free(vt);
  }

  // --- libvterm callbacks.
  static void OnOutput(const char* s, size_t len, void* user) {
    auto* self = static_cast<Impl*>(user);
    // Carries both encoded input and replies to queries. The bytes are queued here and sent by
    // Flush, which keeps them in the order they were produced.
    self->pending.append(s, len);
  }
  // Cells are read straight from libvterm when a test asks, so the damaged area need not be
  // tracked.
  static int OnDamage(VTermRect, void*) { return 1; }
  static int OnBell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursor_visible = val->boolean; break;
      case VTERM_PROP_ALTSCREEN: self->altscreen = val->boolean; break;
      case VTERM_PROP_MOUSE: self->mouse = val->number; break;
      default: break;
    }
    return 1;
  }
  // xterm window operations that libvterm leaves to its embedder.
  static int OnCsi(const char* leader, const long args[], int argcount, const char* intermed, char command,
                   void* user) {
    auto* self = static_cast<Impl*>(user);
    // Returning 0 tells libvterm the sequence was not handled. Those with a leader or intermediate
    // bytes are different commands that merely share the final letter.
    if (command != 't' || (leader && leader[0]) || (intermed && intermed[0]) || argcount < 1) return 0;
    long op = CSI_ARG_OR(args[0], 0);
    if (op == 8) {  // resize to rows;cols
      int rows = 0, cols = 0;
      vterm_get_size(self->vt, &rows, &cols);
      // A missing or zero size keeps the current one: CSI 8;30t on an 80x25 screen asks for 80x30.
      long r = argcount > 1 ? CSI_ARG_OR(args[1], 0) : 0;
      long c = argcount > 2 ? CSI_ARG_OR(args[2], 0) : 0;
      // The cap keeps the cast to int in range. It lies far above kMaxSide, so an oversized
      // request is still recorded as such but not applied.
      if (r > 0) rows = static_cast<int>(std::min<long>(r, 100000));
      if (c > 0) cols = static_cast<int>(std::min<long>(c, 100000));
      self->resize_requests.emplace_back(cols, rows);
      if (self->opt.honour_resize_requests && rows <= kMaxSide && cols <= kMaxSide) self->SetSize(cols, rows);
      return 1;
    }
    if (op == 18) {  // report the text area size
      int rows = 0, cols = 0;
      vterm_get_size(self->vt, &rows, &cols);
      char reply[48];
      // On an 80x25 screen the reply is ESC [8;25;80t, rows before columns.
      int n = std::snprintf(reply, sizeof reply, "\033[8;%d;%dt", rows, cols);
      self->pending.append(reply, static_cast<size_t>(n));
      return 1;
    }
    return 0;
  }

  void SetSize(int cols, int rows) {
    vterm_set_size(vt, rows, cols);
    vterm_screen_flush_damage(screen);
    if (master >= 0) {
      winsize ws{};
      ws.ws_row = static_cast<unsigned short>(rows);
      ws.ws_col = static_cast<unsigned short>(cols);
      // Changing the size makes the kernel send SIGWINCH to the terminal's foreground process
      // group, which is how the program learns of it. Before Start there is no master, and just
      // the screen changes.
      ioctl(master, TIOCSWINSZ, &ws);
    }
  }

  // --- Moving bytes.
  void Flush() {
    if (master < 0) return;
    // Nobody is left to read the input, so it is dropped rather than kept waiting for a writable
    // pty.
    if (eof) {
      pending.clear();
      return;
    }
    while (!pending.empty()) {
      ssize_t n = write(master, pending.data(), pending.size());
      if (n > 0) {
        pending.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The pty is full. The rest stays in pending, and Pump asks poll for POLLOUT until it has
        // gone.
        return;
      } else {
        pending.clear();  // no reader left
        return;
      }
    }
  }

  void Feed(const char* p, size_t n) {
    in_pause = false;
    output.append(p, n);
    last_output = Clock::now();
    std::string bytes = SplitDecModes(p, n);
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
  }

  void ActOnMark(std::string_view mark) {
    namespace settle = testsupport::settle;
    if (mark == settle::kHello) {
      settles = true;
    } else if (mark == settle::kPause) {
      ++pauses;
      in_pause = true;
    } else if (mark.starts_with(settle::kIdle)) {
      answered_ping = std::atoi(std::string(mark.substr(settle::kIdle.size())).c_str());
    }
  }

  // How many bytes at the end of `unfed` could begin a mark or an echoed
  // ping still to be completed by the next read.
  size_t HeldBack() const {
    namespace settle = testsupport::settle;
    for (size_t keep = std::min(unfed.size(), settle::kMarkStart.size() - 1); keep > 0; --keep) {
      std::string_view tail(unfed.data() + unfed.size() - keep, keep);
      if (settle::kMarkStart.starts_with(tail)) return keep;
    }
    for (size_t keep = std::min<size_t>(unfed.size(), 3); keep > 0; --keep) {
      if (static_cast<unsigned char>(unfed[unfed.size() - keep]) == 0xF3) return keep;
    }
    return 0;
  }

  // Gives the emulator what was read, up to the next mark: a test's
  // condition is looked at on the screen as it was at each mark, however
  // much came after it in one read. A ping that the line discipline echoed
  // (the program had given the terminal back) is dropped. True when
  // something was taken in.
  bool FeedNext() {
    namespace settle = testsupport::settle;
    if (unfed.empty()) return false;
    size_t mark = unfed.find(settle::kMarkStart);
    std::string text, what;
    size_t used = 0;
    bool marked = false;
    size_t end = mark == std::string::npos ? mark : unfed.find(settle::kMarkEnd, mark + settle::kMarkStart.size());
    if (eof && end == std::string::npos) mark = std::string::npos;  // no more can come to end it
    if (mark != std::string::npos) {
      text = unfed.substr(0, mark);
      if (end == std::string::npos) {
        used = mark;
      } else {
        what = unfed.substr(mark + settle::kMarkStart.size(), end - mark - settle::kMarkStart.size());
        used = end + settle::kMarkEnd.size();
        marked = true;
      }
    } else {
      used = unfed.size() - HeldBack();
      text = unfed.substr(0, used);
    }
    unfed.erase(0, used);
    if (eof && mark == std::string::npos) {  // nothing more can complete what was held back
      text += unfed;
      used += unfed.size();
      unfed.clear();
    }
    std::string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) == 0xF3 && i + 3 < text.size() &&
          static_cast<unsigned char>(text[i + 1]) == 0xB0 && (static_cast<unsigned char>(text[i + 2]) & 0xFC) == 0x80) {
        i += 3;  // an echoed ping: U+F0000 ... U+F00FF
        continue;
      }
      kept += text[i];
    }
    if (!kept.empty()) Feed(kept.data(), kept.size());
    if (marked) ActOnMark(what);
    Flush();  // answers libvterm gave to queries
    return used > 0 || marked;
  }

  // libvterm 0.1.4 acts only on the first mode of a DEC private mode set or
  // reset (CSI ? a ; b h), and ncurses enables the mouse with exactly that
  // (CSI ? 1006 ; 1000 h). Such a sequence is handed on as one per mode, as
  // xterm would act on it; all else passes unchanged. A sequence cut by the
  // end of a read waits in `carry` for the rest.
  std::string carry;
  std::string SplitDecModes(const char* p, size_t n) {
    std::string in = std::move(carry);
    carry.clear();
    in.append(p, n);
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
      size_t esc = in.find('\033', i);
      if (esc == std::string::npos) {
        out.append(in, i, std::string::npos);
        break;
      }
      out.append(in, i, esc - i);
      i = esc;
      size_t k = i + 1;
      if (k < in.size() && in[k] == '[')
        ++k;
      else if (k < in.size()) {  // not a CSI
        out += in[i++];
        continue;
      }
      if (k < in.size() && in[k] == '?')
        ++k;
      else if (k < in.size()) {
        out += in[i++];
        continue;
      }
      while (k < in.size() && ((in[k] >= '0' && in[k] <= '9') || in[k] == ';')) ++k;
      if (k == in.size()) {  // cut short: wait for the rest (unless it is absurdly long)
        if (k - i < 256)
          carry.assign(in, i, std::string::npos);
        else
          out.append(in, i, std::string::npos);
        break;
      }
      std::string_view params(in.data() + i + 3, k - i - 3);
      char final = in[k];
      if ((final == 'h' || final == 'l') && params.find(';') != std::string_view::npos) {
        while (!params.empty()) {
          size_t semi = params.find(';');
          std::string_view mode = params.substr(0, semi);
          if (!mode.empty()) {
            out += "\033[?";
            out += mode;
            out += final;
          }
          params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
        }
        i = k + 1;
      } else {
        out.append(in, i, k - i);  // the byte at k goes through the loop as usual
        i = k;
      }
    }
    return out;
  }

  // Reads what the pty holds now (at most about 1 MiB, so that a program
  // that writes without end cannot hold us here).
  void ReadAvailable() {
    char buf[16384];
    for (size_t total = 0; total < (1u << 20);) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        unfed.append(buf, static_cast<size_t>(n));
        total += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {  // EIO (or 0): every slave descriptor is closed
        eof = true;
        pending.clear();
        break;
      }
    }
  }

  void CheckChild() {
    if (!started || reaped) return;
    // Starts zeroed because a child that is still running leaves si_pid at 0 under WNOHANG.
    siginfo_t info{};
    // WNOWAIT leaves the zombie in place. Its pid cannot be reused meanwhile, so the group kill
    // below cannot hit an unrelated process.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == ECHILD) {  // reaped behind our back (SIGCHLD ignored)
        reaped = true;
        // The real status is gone, so -1 stands for unknown.
        exit_code = -1;
      }
      return;
    }
    if (info.si_pid != pid) return;  // still running
    // A zombie still owns its pid and process group: clear out what it left
    // running in the group (they would hold the pty open), then reap.
    kill(-pid, SIGKILL);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
    // Follows the shell's convention: a program killed by SIGKILL (9) gives 137.
    exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
  }

  // Waits up to `wait` (at most one tick) for output, a writable pty or the
  // child's end, and takes in what came.
  void Pump(milliseconds wait) {
    wait = std::clamp(wait, milliseconds(0), kTick);
    Flush();
    if (FeedNext()) {  // output read before, past a mark: one piece at a time
      CheckChild();
      return;
    }
    if (master >= 0 && !eof) {
      pollfd pf{master, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
      int r = poll(&pf, 1, static_cast<int>(wait.count()));
      if (r > 0) {
        if (pf.revents & (POLLIN | POLLHUP | POLLERR)) ReadAvailable();
        if (pf.revents & POLLOUT) Flush();
      }
      FeedNext();
    } else if (started && !reaped && wait.count() > 0) {
      poll(nullptr, 0, static_cast<int>(wait.count()));  // only the child's end to wait for
    }
    CheckChild();
  }

  // After the end: the output still in the pty (the last slave closes with
  // the program, or its leftovers were killed; give up after a short while
  // if something else keeps it open).
  void DrainAfterExit() {
    auto deadline = Clock::now() + milliseconds(500);
    while (master >= 0 && (!eof || !unfed.empty()) && Clock::now() < deadline) Pump(kTick);
    while (FeedNext()) {
    }
  }

  // Nothing the program wrote is left to take in, and it can write no more.
  bool Drained() const { return eof && unfed.empty(); }

  bool Finished() const { return !started || (reaped && (Drained() || master < 0)); }

  // Pings the test build and takes in its output until it answers (it has
  // acted on every key sent before the ping and waits for the next), a
  // pause begins, or the program can write nothing more.
  bool WaitForAnswer(Clock::time_point deadline) {
    namespace settle = testsupport::settle;
    const int ping = (last_ping + 1) % settle::kPings;
    last_ping = ping;
    answered_ping = -1;
    const long long pauses_before = pauses;
    AppendUtf8(pending, settle::kPingBase + static_cast<char32_t>(ping));
    Flush();
    for (;;) {
      if (answered_ping == ping || pauses != pauses_before || Finished()) return true;
      const auto now = Clock::now();
      if (now >= deadline) return false;
      Pump(std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1));
    }
  }

  Cell CellAt(int col, int row) {
    Cell cell;
    VTermScreenCell vc{};
    VTermPos pos{row - 1, col - 1};
    if (!vterm_screen_get_cell(screen, pos, &vc)) return cell;
    if (vc.chars[0] == 0xFFFFFFFFu) {  // right half of a double-width glyph
      cell.width = 0;
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i]; ++i) AppendUtf8(cell.text, vc.chars[i]);
      cell.ch = vc.chars[0];
      cell.width = static_cast<unsigned char>(vc.width);
    }
    cell.fg = ColourIndex(vc.fg, true);
    cell.bg = ColourIndex(vc.bg, false);
    cell.bold = vc.attrs.bold;
    cell.blink = vc.attrs.blink;
    cell.reverse = vc.attrs.reverse;
    cell.underline = vc.attrs.underline != VTERM_UNDERLINE_OFF;
    cell.italic = vc.attrs.italic;
    return cell;
  }

  // Reports a test failure for a position off the screen and returns false, so the caller can give
  // back an empty result or do nothing instead of stopping the test.
  bool InBounds(int col, int row, const char* what) {
    int rows = 0, cols = 0;
    vterm_get_size(vt, &rows, &cols);
    if (col >= 1 && col <= cols && row >= 1 && row <= rows) return true;
    ADD_FAILURE() << "Terminal::" << what << "(" << col << ", " << row << "): outside the " << cols << "x" << rows
                  << " screen";
    return false;
  }

  // Waits for the child's exec (the report pipe closes) or its failure
  // before it, which fails the test and waits for the child's end.
  void AwaitExec(int report, const std::string& program) {
    int failure[2] = {0, 0};
    ssize_t n;
    while ((n = read(report, failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (n != static_cast<ssize_t>(sizeof failure)) return;
    const std::string stage = failure[0] == 1 ? "login_tty" : failure[0] == 2 ? "chdir to " + opt.cwd : "exec";
    ADD_FAILURE() << "Terminal::Start: cannot run " << program << ": " << stage << ": " << strerror(failure[1]);
    while (!reaped) Pump(kTick);
    DrainAfterExit();
  }

  std::string CellsText(int col, int row, int width) {
    std::string s;
    int rows = 0, cols = 0;
    vterm_get_size(vt, &rows, &cols);
    // Width counts cells, not characters, and is cut at the right edge: column 78 with width 10 on
    // an 80-column screen reads 78 to 80. The right half of a wide glyph adds nothing, as the left
    // half already gave the text.
    for (int c = col; c < col + width && c <= cols; ++c) {
      Cell cell = CellAt(c, row);
      if (cell.width == 0) continue;
      s += cell.text.empty() ? std::string(" ") : cell.text;
    }
    return s;
  }
};

Terminal::Terminal(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
Terminal::~Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

namespace {

// The child's environment: the test's own without what describes a
// terminal or a locale, then `term` and a UTF-8 locale, then the extras
// (NAME=value sets a variable, NAME alone removes it).
std::vector<std::string> ChildEnvironment(const std::string& term, const std::vector<std::string>& extras) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    const std::string name = EnvName(entry);
    if (name == "TERM" || name == "LANG" || name.rfind("LC_", 0) == 0 || name == "COLUMNS" || name == "LINES" ||
        name == "TERMCAP")
      continue;
    env.push_back(std::move(entry));
  }
  env.push_back("TERM=" + term);
  env.push_back("LANG=C.UTF-8");
  env.push_back("LC_ALL=C.UTF-8");
  for (const std::string& extra : extras) {
    const std::string name = EnvName(extra);
    std::erase_if(env, [&](const std::string& e) { return EnvName(e) == name; });
    if (extra.find('=') != std::string::npos) env.push_back(extra);
  }
  return env;
}

// The strings as exec takes them: a pointer to each, then a null.
std::vector<char*> ExecList(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (std::string& s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

// A pty of the emulator's size, both ends closed on exec; false (the test
// failed) when there is none.
bool OpenPty(VTerm* vt, int& master, int& slave) {
  int rows = 0, cols = 0;
  vterm_get_size(vt, &rows, &cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (openpty(&master, &slave, nullptr, nullptr, &ws) < 0) {
    ADD_FAILURE() << "Terminal::Start: openpty: " << strerror(errno);
    return false;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  return true;
}

// The forked child, async-signal-safe calls only: the pty's slave becomes
// its controlling terminal and stdin/out/err, its signals are a fresh
// program's, and it runs the program in `cwd`. A failure before exec goes
// up `report` as {stage, errno}: 1 login_tty, 2 chdir, 3 exec.
[[noreturn]] void RunChild(int slave, int report, const char* cwd, char* const* args, char* const* envp) {
  int failure[2] = {0, 0};
  if (login_tty(slave) < 0) {  // setsid, TIOCSCTTY, stdin/out/err
    failure[0] = 1;
  } else {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {  // ignored signals would stay ignored across exec
      struct sigaction sa;
      if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) signal(sig, SIG_DFL);
    }
    if (cwd && chdir(cwd) < 0) {
      failure[0] = 2;
    } else {
      execvpe(args[0], args, envp);
      failure[0] = 3;
    }
  }
  failure[1] = errno;
  ssize_t ignored = write(report, failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

}  // namespace

void Terminal::Start(const std::vector<std::string>& argv) {
  Impl& m = *impl_;
  if (m.started) {
    ADD_FAILURE() << "Terminal::Start: a program was already started in this Terminal";
    return;
  }
  if (argv.empty() || argv[0].empty()) {
    ADD_FAILURE() << "Terminal::Start: no program given";
    return;
  }

  // Everything the child needs is made before fork().
  std::vector<std::string> env = ChildEnvironment(m.opt.term, m.opt.env);
  std::vector<std::string> argv_copy = argv;
  const std::vector<char*> envp = ExecList(env), args = ExecList(argv_copy);
  const char* cwd = m.opt.cwd.empty() ? nullptr : m.opt.cwd.c_str();
  int master = -1, slave = -1;
  if (!OpenPty(m.vt, master, slave)) return;
  int report[2];  // the child's failure before exec: {stage, errno}
  if (pipe2(report, O_CLOEXEC) < 0) {
    ADD_FAILURE() << "Terminal::Start: pipe: " << strerror(errno);
    close(master);
    close(slave);
    return;
  }

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "Terminal::Start: fork: " << strerror(errno);
    close(master);
    close(slave);
    close(report[0]);
    close(report[1]);
    return;
  }
  if (pid == 0) {
    close(master);
    close(report[0]);
    RunChild(slave, report[1], cwd, args.data(), envp.data());
  }

  close(slave);
  close(report[1]);
  m.master = master;
  m.pid = pid;
  m.started = true;
  m.last_output = Clock::now();
  m.AwaitExec(report[0], argv[0]);
}

void Terminal::Key(VTermKey key, VTermModifier mod) {
  // The bytes depend on modes the program has set so far: Up is ESC [A normally but ESC O A with
  // application cursor keys. Wait for the program's set-up output before pressing keys.
  vterm_keyboard_key(impl_->vt, key, mod);
  impl_->Flush();
}

void Terminal::Char(char32_t c, VTermModifier mod) {
  vterm_keyboard_unichar(impl_->vt, c, mod);
  impl_->Flush();
}

void Terminal::Type(std::string_view utf8) {
  std::vector<char32_t> cps;
  // Everything is decoded before the first key is sent, so malformed text sends nothing at all.
  if (!DecodeUtf8(utf8, cps)) {
    ADD_FAILURE() << "Terminal::Type: not UTF-8: \"" << utf8 << "\"";
    return;
  }
  for (char32_t c : cps) vterm_keyboard_unichar(impl_->vt, c, VTERM_MOD_NONE);
  impl_->Flush();
}

void Terminal::Raw(std::string_view bytes) {
  // Skips libvterm's encoding but joins the same queue, so the bytes keep their order among the
  // keys.
  impl_->pending.append(bytes);
  impl_->Flush();
}

// libvterm 0.1.4 reports buttons even when the program enabled no mouse
// mode; a real terminal sends nothing then.
void Terminal::MouseMove(int col, int row, VTermModifier mod) {
  // Bounds are checked first, so a wrong position fails the test even while the mouse is off.
  if (!impl_->InBounds(col, row, "MouseMove") || impl_->mouse == VTERM_PROP_MOUSE_NONE) return;
  vterm_mouse_move(impl_->vt, row - 1, col - 1, mod);
  impl_->Flush();
}

void Terminal::Press(int col, int row, int button, VTermModifier mod) {
  if (!impl_->InBounds(col, row, "Press") || impl_->mouse == VTERM_PROP_MOUSE_NONE) return;
  // libvterm reports a button at the last position it was told, so the move has to come first. In
  // modes that report motion, the move may send an event of its own.
  vterm_mouse_move(impl_->vt, row - 1, col - 1, mod);
  vterm_mouse_button(impl_->vt, button, true, mod);
  impl_->Flush();
}

void Terminal::Release(int col, int row, int button, VTermModifier mod) {
  if (!impl_->InBounds(col, row, "Release") || impl_->mouse == VTERM_PROP_MOUSE_NONE) return;
  vterm_mouse_move(impl_->vt, row - 1, col - 1, mod);
  vterm_mouse_button(impl_->vt, button, false, mod);
  impl_->Flush();
}

void Terminal::Click(int col, int row, int button, VTermModifier mod) {
  Press(col, row, button, mod);
  Release(col, row, button, mod);
}

Cell Terminal::At(int col, int row) {
  if (!impl_->InBounds(col, row, "At")) return Cell{};
  return impl_->CellAt(col, row);
}

uint8_t Terminal::AttrAt(int col, int row) { return DosAttr(At(col, row)); }

std::string Terminal::Row(int row) {
  if (!impl_->InBounds(1, row, "Row")) return {};
  return impl_->CellsText(1, row, Size().first);
}

std::string Terminal::Text(int col, int row, int width) {
  if (!impl_->InBounds(col, row, "Text")) return {};
  return impl_->CellsText(col, row, width);
}

// Looks at one row at a time, so text wrapped over two rows is not found.
bool Terminal::Contains(std::string_view utf8) {
  auto [cols, rows] = Size();
  for (int r = 1; r <= rows; ++r)
    if (impl_->CellsText(1, r, cols).find(utf8) != std::string::npos) return true;
  return false;
}

std::optional<std::pair<int, int>> Terminal::Find(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  auto [cols, rows] = Size();
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    std::vector<int> col_of_byte;  // the cell each byte of `line` came from
    for (int c = 1; c <= cols; ++c) {
      Cell cell = impl_->CellAt(c, r);
      if (cell.width == 0) continue;
      std::string glyph = cell.text.empty() ? std::string(" ") : cell.text;
      line += glyph;
      // One entry per byte maps a byte offset back to its column. In a row starting with "éx",
      // bytes 0 and 1 belong to column 1 and byte 2 to column 2, so finding "x" gives column 2.
      col_of_byte.insert(col_of_byte.end(), glyph.size(), c);
    }
    size_t at = line.find(utf8);
    if (at != std::string::npos) return std::make_pair(col_of_byte[at], r);
  }
  return std::nullopt;
}

std::pair<int, int> Terminal::Size() {
  int rows = 0, cols = 0;
  vterm_get_size(impl_->vt, &rows, &cols);
  return {cols, rows};
}

std::string Terminal::Dump() {
  Impl& m = *impl_;
  auto [cols, rows] = Size();
  auto [ccol, crow] = Cursor();
  std::string s = "screen " + std::to_string(cols) + "x" + std::to_string(rows) + ", cursor (" + std::to_string(ccol) +
                  "," + std::to_string(crow) + ")" + (m.cursor_visible ? "" : " hidden") +
                  (m.altscreen ? ", alternate screen" : "") + ", program ";
  if (!m.started)
    s += "not started";
  else if (!m.reaped)
    s += "running (pid " + std::to_string(m.pid) + ")";
  else
    s += "ended with " + std::to_string(m.exit_code.value_or(-1));
  s += "\n   ";
  for (int c = 1; c <= cols; ++c) s += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
  s += "\n   ";
  for (int c = 1; c <= cols; ++c) s += static_cast<char>('0' + c % 10);
  s += "\n";
  for (int r = 1; r <= rows; ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d|", r);
    s += num + m.CellsText(1, r, cols) + "|\n";
  }
  return s;
}

std::string Terminal::DumpAttrs() {
  auto [cols, rows] = Size();
  std::string s;
  for (int r = 1; r <= rows; ++r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2d:", r);
    s += buf;
    // Runs of equal attributes are joined, so a plain 80-column row prints as 1-80:07.
    for (int c = 1; c <= cols;) {
      uint8_t a = DosAttr(impl_->CellAt(c, r));
      int end = c;
      while (end < cols && DosAttr(impl_->CellAt(end + 1, r)) == a) ++end;
      std::snprintf(buf, sizeof buf, " %d-%d:%02X", c, end, a);
      s += buf;
      c = end + 1;
    }
    s += "\n";
  }
  return s;
}

std::pair<int, int> Terminal::Cursor() {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return {pos.col + 1, pos.row + 1};
}

bool Terminal::CursorVisible() { return impl_->cursor_visible; }
bool Terminal::AltScreen() { return impl_->altscreen; }

bool Terminal::CookedMode() {
  termios modes{};
  if (impl_->master < 0 || tcgetattr(impl_->master, &modes) != 0) return false;
  return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
}
int Terminal::MouseMode() { return impl_->mouse; }

bool Terminal::WaitFor(std::function<bool()> pred, std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  auto deadline = Clock::now() + timeout;
  // Takes in what has already arrived before the first test, so even a timeout of 0 sees current
  // output.
  m.Pump(milliseconds(0));
  for (;;) {
    if (pred()) return true;
    // Tested after the predicate, so the program's last output still gets its chance to satisfy
    // it.
    if (m.Finished()) return false;  // nothing can change any more
    auto now = Clock::now();
    if (now >= deadline) return false;
    // The cast drops fractions: with 0.4 ms left it gives 0, and the loop would spin without
    // sleeping. The added millisecond prevents that.
    m.Pump(std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1));
  }
}

bool Terminal::WaitForText(std::string_view utf8, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return Contains(utf8); }, timeout);
}

::testing::AssertionResult Terminal::Appears(std::string_view utf8, std::chrono::milliseconds timeout) {
  if (WaitForText(utf8, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << utf8 << "\" did not appear within " << timeout.count()
                                       << " ms; the screen:\n"
                                       << Dump();
}

bool Terminal::WaitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  auto start = Clock::now();
  auto deadline = start + timeout;
  for (;;) {
    m.Pump(milliseconds(0));
    if (!m.started || m.Drained()) return true;  // no more output can come
    if (m.in_pause) return true;                 // a message held for reading: as quiet as the program gets
    if (m.settles) return m.WaitForAnswer(deadline);
    auto now = Clock::now();
    auto since = std::max(start, m.last_output);
    if (now - since >= quiet) return true;
    if (now >= deadline) return false;
    auto until = std::min(since + quiet, deadline);
    m.Pump(std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1));
  }
}

std::optional<int> Terminal::WaitExit(std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  if (!m.started) {
    ADD_FAILURE() << "Terminal::WaitExit: no program was started";
    return std::nullopt;
  }
  auto deadline = Clock::now() + timeout;
  m.Pump(milliseconds(0));
  while (!m.reaped) {
    auto now = Clock::now();
    // A timeout returns no value and leaves the program running, so the caller can wait again or
    // send a signal.
    if (now >= deadline) return std::nullopt;
    m.Pump(std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1));
  }
  // Takes in the last output, so the screen can be checked right after the exit code.
  m.DrainAfterExit();
  return m.exit_code;
}

void Terminal::Signal(int signo) {
  Impl& m = *impl_;
  // Until it is reaped, even an ended child keeps its pid, so the signal cannot reach a stranger.
  // It goes to the program alone, not to its process group.
  if (!m.started || m.reaped) {
    ADD_FAILURE() << "Terminal::Signal(" << signo << "): the program is not running";
    return;
  }
  kill(m.pid, signo);
}

void Terminal::Resize(int cols, int rows) {
  if (cols < 1 || rows < 1 || cols > kMaxSide || rows > kMaxSide) {
    ADD_FAILURE() << "Terminal::Resize(" << cols << ", " << rows << "): not a usable size";
    return;
  }
  impl_->SetSize(cols, rows);
}

std::vector<std::pair<int, int>> Terminal::ResizeRequests() { return impl_->resize_requests; }
std::string Terminal::Output() { return impl_->output; }
int Terminal::Bells() { return impl_->bells; }
pid_t Terminal::Pid() { return impl_->started ? impl_->pid : -1; }

bool Terminal::Running() {
  // Notices an end since the last pump. It may also take in output, so the screen can change
  // across this call.
  impl_->Pump(milliseconds(0));
  return impl_->started && !impl_->reaped;
}

std::string SondrixBinary() {
  const char* bin = std::getenv("SONDRIX_BIN");
  if (!bin || !*bin)
    throw std::runtime_error(
        "SONDRIX_BIN is not set: run the tests through CTest, or set SONDRIX_BIN to the built sondrix program");
  if (access(bin, X_OK) != 0)
    throw std::runtime_error(std::string("SONDRIX_BIN=") + bin + " is not an executable file: " + strerror(errno));
  return bin;
}

Terminal StartSondrix(const ScratchDir& dir, Options options) {
  std::string copy = dir.CopyIn(QuickSondrixBinary(), "sondrix");
  options.cwd = dir.Path();
  Terminal t(std::move(options));
  t.Start({copy});
  return t;
}

// Converts between ANSI order, where bit 0 is red, and PC order, where bit 2 is red. ANSI 1
// becomes 4, and ANSI 12 (1100) becomes 8 | 1 = 9. Negative values and indexes above 15 have no PC
// number and give -1.
int PcColour(int ansi) {
  if (ansi < 0 || ansi > 15) return -1;
  // Red and blue trade places (bits 0 and 2); the rest, bright bit included, stays.
  return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
}

// Swapping two bits twice restores them, so the same function serves both ways: 4 goes back to 1.
int AnsiColour(int pc) { return PcColour(pc); }

// Packs a cell into a text-mode attribute byte, background in the high four bits. Bold ANSI 3 on
// ANSI 4 becomes foreground 6 + 8 = 14 and background 1, hence 0x1E; default colours count as 7 on
// 0.
uint8_t DosAttr(const Cell& cell) {
  int fg = PcColour(cell.fg), bg = PcColour(cell.bg);
  if (fg < 0) fg = 7;
  if (bg < 0) bg = 0;
  // Done before bold, so the brightening applies to the foreground as displayed: bold reversed
  // default colours give 0x78.
  if (cell.reverse) std::swap(fg, bg);
  if (cell.bold && fg < 8) fg += 8;
  int attr = ((bg & 0x0F) << 4) | (fg & 0x0F);
  // Bit 7 is also the bright bit of the background, so blinking on colour 0 and steady on colour 8
  // give the same byte.
  if (cell.blink) attr |= 0x80;
  return static_cast<uint8_t>(attr);
}

}  // namespace testsupport
