#include "ui/entry.h"

#include <form.h>

#include <algorithm>
#include <cctype>

#include "platform/codepage.h"
#include "ui/keyboard.h"
#include "ui/layers.h"
#include "ui/picklist.h"
#include "ui/status.h"
#include "ui/window_impl.h"

namespace ui {
namespace {

enum class FieldKind { kText, kChoice, kYesNo, kPick };

// The bound memory belongs to the caller and must outlive the screen, since Show, Store and the
// pick list go back to it. The curses handle is null until Layout makes it and is freed through
// curses_fields.
struct Field {
  FieldKind kind;
  int row;  // 1-based on the form
  int col;
  int width;
  std::string picture;
  std::uint16_t help;
  std::span<std::uint8_t> bound;  // counted string (text, choice, pick)
  std::uint8_t* yes = nullptr;    // yes/no
  ChoiceStepper stepper;
  Rect list_inner;
  std::vector<std::string> choices;
  int item_width = 0;
  FIELD* field = nullptr;
};

struct FixedText {
  int row;
  int col;
  std::string text;
  AttrPair attr;
};

// The first byte is the length, the text follows. A length larger than the room is cut down: 9
// bytes starting with 20 give 8 characters. The view points into the bound memory and copies
// nothing.
std::string_view ValueOf(std::span<const std::uint8_t> bound) {
  if (bound.empty()) return {};
  const std::size_t len = std::min<std::size_t>(bound[0], bound.size() - 1);
  return {reinterpret_cast<const char*>(bound.data() + 1), len};
}

void SetValue(std::span<std::uint8_t> bound, std::string_view text) {
  if (bound.empty()) return;
  const std::size_t len = std::min(text.size(), bound.size() - 1);
  std::copy_n(text.data(), len, bound.data() + 1);
  bound[0] = static_cast<std::uint8_t>(len);
}

// Curses hands a field's buffer back padded with blanks to its full width, so blanks typed at the
// end are lost along with the padding.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// What a picture position lets through: the character to store, or none.
std::optional<std::uint8_t> Admit(char picture, std::uint8_t ch) {
  switch (picture) {
    case '9': return std::isdigit(ch) ? std::optional<std::uint8_t>(ch) : std::nullopt;
    case '!': return static_cast<std::uint8_t>(std::toupper(ch));
    default: return ch;
  }
}

// The keys that end a field's fresh state (typing ends it too). Moving to
// another field makes that one fresh; Ins, help and an accept that is not
// confirmed leave the state as it was.
bool EditsOrMovesInField(Command command) {
  switch (command) {
    case cmd::kLeft:
    case cmd::kRight:
    case cmd::kHome:
    case cmd::kEnd:
    case cmd::kWordLeft:
    case cmd::kWordRight:
    case cmd::kBackspace:
    case cmd::kDeleteChar:
    case cmd::kDeleteToEnd:
    case cmd::kClearField: return true;
    default: return false;
  }
}

}  // namespace

struct EntryScreen::Impl {
  Window window;
  int form_rows = 0;
  int form_cols = 0;
  unsigned options = 0;
  std::vector<Field> fields;
  std::vector<FixedText> texts;
  std::vector<int> order;
  std::function<void(int)> entry_hook;
  std::function<void()> error = [] { Bell(); };
  std::uint16_t status = status::kOk;
  FORM* form = nullptr;
  std::vector<FIELD*> curses_fields;
  WINDOW* pad = nullptr;  // the whole form; the window shows part of it
  int top = 0;            // first form row shown
  int current = 0;
  bool insert = true;
  // The cursor has just entered the current field: in insert mode the
  // first character typed replaces the whole value, as users of forms
  // expect; in overwrite mode it overwrites the character under the cursor.
  // Set each time the cursor enters a field; only a key that edits or moves
  // in the field ends it.
  bool fresh = true;
  bool laid_out = false;

  ~Impl() { Release(); }
  void Release();
  void Fail(std::uint16_t why) {
    if (status == status::kOk) status = why;
  }
  bool OnForm(int row, int col, int width) const {
    return row >= 1 && row <= form_rows && col >= 1 && width >= 1 && col + width - 1 <= form_cols;
  }
  int ViewRows() const { return window.impl().inner.Height(); }
  int InnerY() const { return window.impl().Framed() ? 1 : 0; }
  int InnerX() const { return window.impl().Framed() ? 1 : 0; }
  Field& Current() { return fields[static_cast<std::size_t>(current)]; }

  std::uint16_t Layout();
  void PaintGround();
  void PaintTexts();
  void Load();
  void Show(std::size_t i);
  void Store(std::size_t i);
  void StoreAll();
  void Sync();
  // Puts the cursor into a field, offset cells in, and runs the entry hook.
  void Enter(int field, int offset = 0);
  void MoveTo(int field);
  int OrderPos(int field) const;
  int Step(int direction, bool& past_end) const;
  void Scroll(int new_top, bool move_field);
  int FirstVisibleField() const;
  int FieldAt(int col, int row, int& offset) const;
  int CursorOffset() const;
  Command Handle(const CommandSet::Read& read);
  Command HandleChar(std::uint16_t k);
  void Edit(int request);
  void OpenPick(std::uint16_t typed);
  Command Click();
};

// The form goes first: free_field refuses a field still connected to a form, and unposting still
// erases on the pad, which goes last. The null tests let it clean up a half-built layout too, as
// Layout can fail part way.
void EntryScreen::Impl::Release() {
  if (form != nullptr) {
    unpost_form(form);
    free_form(form);
  }
  for (FIELD* f : curses_fields) {
    if (f != nullptr) free_field(f);
  }
  if (pad != nullptr) delwin(pad);
  form = nullptr;
  pad = nullptr;
  curses_fields.clear();
  for (Field& f : fields) f.field = nullptr;
  laid_out = false;
}

// Builds the pad, the curses fields and the form the first time it is needed, and returns at once
// after that. An error kept in status, whether from an Add call or from here, blocks it until Init
// starts afresh.
std::uint16_t EntryScreen::Impl::Layout() {
  if (laid_out) return status;
  if (status != status::kOk) return status;
  if (fields.empty()) return status = status::kBadItem;
  if (order.empty()) {
    for (std::size_t i = 0; i < fields.size(); ++i) order.push_back(static_cast<int>(i));
  }
  pad = newpad(form_rows, form_cols);
  if (pad == nullptr) return status = status::kNoMemory;
  const chtype field_attr = detail::CursesAttr(window.ColourOf(pair::kField));
  for (Field& f : fields) {
    f.field = new_field(1, f.width, f.row - 1, f.col - 1, 0, 0);
    if (f.field == nullptr) return status = status::kNoMemory;
    // Automatic skipping is off because HandleChar does the advancing along order; without O_BLANK
    // the first character typed does not wipe the old value.
    field_opts_off(f.field, O_AUTOSKIP | O_BLANK | O_WRAP);
    if (f.kind != FieldKind::kText) field_opts_off(f.field, O_EDIT);
    set_field_back(f.field, field_attr);
    set_field_fore(f.field, field_attr);
    curses_fields.push_back(f.field);
  }
  curses_fields.push_back(nullptr);
  form = new_form(curses_fields.data());
  if (form == nullptr) return status = status::kNoMemory;
  // Keeps curses from turning a delete at the start of a field into a jump to the previous one,
  // past Store and the entry hook.
  form_opts_off(form, O_BS_OVERLOAD | O_NL_OVERLOAD);
  set_form_win(form, pad);
  set_form_sub(form, pad);
  if (post_form(form) != E_OK) return status = status::kCursesRefused;
  PaintGround();
  PaintTexts();
  laid_out = true;
  // A field chosen by SetCurrentField before the layout is kept; otherwise an order of 2, 0, 1
  // starts on field 2.
  if (current < 0) current = order.front();
  set_current_field(form, Current().field);
  return status;
}

// The form's ground in the window's text colour around the fields, which
// posting the form has drawn. (A curses background attribute would be mixed
// into every character.)
void EntryScreen::Impl::PaintGround() {
  const Attr ground = window.ColourOf(pair::kText);
  std::vector<bool> field_cells(static_cast<std::size_t>(form_rows * form_cols), false);
  for (const Field& f : fields) {
    for (int x = f.col - 1; x < f.col - 1 + f.width; ++x) {
      field_cells[static_cast<std::size_t>((f.row - 1) * form_cols + x)] = true;
    }
  }
  for (int y = 0; y < form_rows; ++y) {
    for (int x = 0; x < form_cols; ++x) {
      if (!field_cells[static_cast<std::size_t>(y * form_cols + x)]) detail::PutCell(pad, y, x, ' ', ground);
    }
  }
}

void EntryScreen::Impl::PaintTexts() {
  for (const FixedText& t : texts) detail::PutText(pad, t.row - 1, t.col - 1, t.text, Pick(t.attr));
}

void EntryScreen::Impl::Show(std::size_t i) {
  Field& f = fields[i];
  std::string text;
  if (f.kind == FieldKind::kYesNo) {
    text = (f.yes != nullptr && *f.yes != 0) ? "Y" : "N";
  } else {
    text = std::string(ValueOf(f.bound));
  }
  set_field_buffer(f.field, 0, detail::CursesText(text).c_str());
}

// Curses forms edit the current field in a window of their own; values are
// put into the fields while the form is not posted, so that none is lost.
void EntryScreen::Impl::Load() {
  // Read before unposting, as the field starts over at its first cell and the loop below steps
  // back to this place.
  const int offset = CursorOffset();
  unpost_form(form);
  // Buffers are overwritten from the bound memory, so typed text that has not been stored is
  // dropped here.
  for (std::size_t i = 0; i < fields.size(); ++i) Show(i);
  post_form(form);
  // Unposting erased the pad's picture of the form, and posting brings back just the fields.
  PaintGround();
  PaintTexts();
  set_current_field(form, Current().field);
  form_driver(form, REQ_BEG_FIELD);
  for (int i = 0; i < offset; ++i) form_driver(form, REQ_RIGHT_CHAR);
}

// Only text fields are typed into; the others store their value as it
// changes.
void EntryScreen::Impl::Store(std::size_t i) {
  Field& f = fields[i];
  if (f.kind != FieldKind::kText) return;
  const char* buffer = field_buffer(f.field, 0);
  if (buffer == nullptr) return;
  SetValue(f.bound, TrimRight(platform::Utf8ToCp437(buffer)));
}

void EntryScreen::Impl::StoreAll() {
  // Curses keeps the text under edit apart from the buffer; validation copies it over, or Store
  // would read the old value of the current field.
  form_driver(form, REQ_VALIDATION);
  for (std::size_t i = 0; i < fields.size(); ++i) Store(i);
}

// The visible rows of the form go into the window, and the cursor to the
// field's cell.
void EntryScreen::Impl::Sync() {
  Window::Impl& w = window.impl();
  const int rows = ViewRows();
  const int cols = std::min(form_cols, w.inner.Width());
  copywin(pad, w.win, top, 0, InnerY(), InnerX(), InnerY() + rows - 1, InnerX() + cols - 1, FALSE);
  pos_form_cursor(form);
  int y = 0, x = 0;
  getyx(pad, y, x);
  // A pad row becomes a screen row by taking off top: with the inner area at 5, pad row 12 and top
  // 10, the cursor goes to row 7.
  detail::PlaceCursor(w.inner.left + x, w.inner.top + y - top);
}

int EntryScreen::Impl::OrderPos(int field) const {
  const auto it = std::find(order.begin(), order.end(), field);
  return it == order.end() ? 0 : static_cast<int>(it - order.begin());
}

// The field one step along the order; past_end when the step leaves the
// order without wrapping.
int EntryScreen::Impl::Step(int direction, bool& past_end) const {
  const int n = static_cast<int>(order.size());
  int pos = OrderPos(current) + direction;
  past_end = false;
  if (pos < 0 || pos >= n) {
    if (options & entry_option::kWrap) {
      pos = (pos + n) % n;
    } else {
      // A step back from the first field is not past the end: it is clamped to that field, and
      // Handle then leaves the cursor where it is.
      past_end = pos >= n;
      pos = std::clamp(pos, 0, n - 1);
    }
  }
  return order[static_cast<std::size_t>(pos)];
}

void EntryScreen::Impl::Enter(int field, int offset) {
  current = field;
  fresh = true;
  set_current_field(form, Current().field);
  form_driver(form, REQ_BEG_FIELD);
  for (int i = 0; i < offset; ++i) form_driver(form, REQ_RIGHT_CHAR);
  // Fields near the top of the form bring the whole first page into view.
  const int row = Current().row - 1;
  if (row < top) top = row < ViewRows() ? 0 : row;
  if (row >= top + ViewRows()) top = row - ViewRows() + 1;
  window.SetSlider(Edge::kRight, Current().row);
  if (entry_hook) entry_hook(field);
}

// Validation and Store must come before Enter, which changes current. A move to the same field
// also stores it and runs the hook again.
void EntryScreen::Impl::MoveTo(int field) {
  form_driver(form, REQ_VALIDATION);
  Store(static_cast<std::size_t>(current));
  Enter(field);
}

int EntryScreen::Impl::FirstVisibleField() const {
  for (int field : order) {
    const int row = fields[static_cast<std::size_t>(field)].row - 1;
    if (row >= top && row < top + ViewRows()) return field;
  }
  return current;
}

// move_field takes the cursor to the new page in any case; without it the field changes just when
// it has left the view.
void EntryScreen::Impl::Scroll(int new_top, bool move_field) {
  top = std::clamp(new_top, 0, std::max(0, form_rows - ViewRows()));
  const int row = Current().row - 1;
  if (move_field || row < top || row >= top + ViewRows()) {
    // When the page holds no field, Enter would scroll back to the current one; putting top back
    // keeps the page asked for.
    const int keep_top = top;
    MoveTo(FirstVisibleField());
    top = keep_top;
  }
}

// Maps a screen cell to a field, or -1; offset is set on a hit alone. With the inner top at 5 and
// top at 10, mouse row 7 is form row 7 - 5 + 10 + 1 = 13.
int EntryScreen::Impl::FieldAt(int col, int row, int& offset) const {
  const Rect& inner = window.impl().inner;
  if (!inner.Contains(col, row)) return -1;
  const int fy = row - inner.top + top + 1;
  const int fx = col - inner.left + 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.row == fy && fx >= f.col && fx < f.col + f.width) {
      offset = fx - f.col;
      return static_cast<int>(i);
    }
  }
  return -1;
}

int EntryScreen::Impl::CursorOffset() const {
  pos_form_cursor(form);
  return getcurx(pad) - (fields[static_cast<std::size_t>(current)].col - 1);
}

void EntryScreen::Impl::Edit(int request) {
  if (Current().kind != FieldKind::kText) return error();
  // Curses denies a request that has nowhere to go, such as a step left from the first cell.
  if (form_driver(form, request) == E_REQUEST_DENIED) error();
}

void EntryScreen::Impl::OpenPick(std::uint16_t typed) {
  Field& f = Current();
  PickList list;
  if (list.Init(f.list_inner, window.Colours(), window_option::kFramed | window_option::kShadow, f.choices,
                f.item_width) != status::kOk) {
    return error();
  }
  const auto match = std::find(f.choices.begin(), f.choices.end(), ValueOf(f.bound));
  list.SetChoice(match == f.choices.end() ? 0 : static_cast<int>(match - f.choices.begin()));
  list.SetHelpIndex(f.help);
  if (key::CharOf(typed) > ' ') StuffKey(typed);
  list.Draw();
  const Command command = list.Process();
  list.Erase();
  if (command != cmd::kSelect) return;
  SetValue(f.bound, f.choices[static_cast<std::size_t>(list.Choice())]);
  Show(static_cast<std::size_t>(current));
}

Command EntryScreen::Impl::HandleChar(std::uint16_t k) {
  Field& f = Current();
  const std::uint8_t ch = key::CharOf(k);
  switch (f.kind) {
    case FieldKind::kChoice:
      if (ch != '+' && ch != ' ' && ch != '-') break;
      if (f.stepper) f.stepper(f.bound, current, ch == '-' ? -1 : 1);
      Show(static_cast<std::size_t>(current));
      return cmd::kNone;
    case FieldKind::kYesNo: {
      const int upper = std::toupper(ch);
      if (upper != 'Y' && upper != 'N') break;
      if (f.yes != nullptr) *f.yes = upper == 'Y' ? 1 : 0;
      Show(static_cast<std::size_t>(current));
      return cmd::kNone;
    }
    case FieldKind::kPick: OpenPick(k); return cmd::kNone;
    case FieldKind::kText: {
      // A control character (Ctrl with a letter) would be stored as a byte
      // that a printer takes as a command.
      if (ch < 0x20 || ch == 0x7F) break;
      const bool replace = fresh && insert;
      const int offset = replace ? 0 : CursorOffset();
      const char picture =
          offset < static_cast<int>(f.picture.size()) ? f.picture[static_cast<std::size_t>(offset)] : 'X';
      const auto admitted = Admit(picture, ch);
      if (admitted && replace) form_driver(form, REQ_CLR_FIELD);
      fresh = false;
      if (!admitted || form_driver_w(form, OK, static_cast<wchar_t>(platform::Cp437Glyph(*admitted))) != E_OK) break;
      if ((options & entry_option::kAutoAdvance) && offset == f.width - 1) {
        bool past_end = false;
        const int next = Step(+1, past_end);
        if (past_end) return cmd::kAccept;
        MoveTo(next);
      }
      return cmd::kNone;
    }
  }
  error();
  return cmd::kNone;
}

Command EntryScreen::Impl::Click() {
  int offset = 0;
  const int field = FieldAt(MouseCol(), MouseRow(), offset);
  if (field >= 0) {
    if (field != current) MoveTo(field);
    // A click puts the cursor where the typing goes.
    fresh = false;
    for (int i = 0; i < offset; ++i) form_driver(form, REQ_RIGHT_CHAR);
    if (Current().kind == FieldKind::kPick) OpenPick(0);
    return cmd::kNone;
  }
  const Window::Impl::Bar& bar = window.impl().BarOn(Edge::kRight);
  switch (window.HotSpotUnderMouse()) {
    case kBarUpArrow: Scroll(top - 1, false); return cmd::kNone;
    case kBarDownArrow: Scroll(top + 1, false); return cmd::kNone;
    case kBarTrack: {
      const int span = std::max(1, bar.max - bar.min);
      Scroll((window.BarValueUnderMouse(Edge::kRight) - bar.min) * (form_rows - ViewRows()) / span, true);
      return cmd::kNone;
    }
    default: return cmd::kClick;
  }
}

// What a command does; a command to hand back, or kNone to go on.
Command EntryScreen::Impl::Handle(const CommandSet::Read& read) {
  bool past_end = false;
  if (EditsOrMovesInField(read.command)) fresh = false;
  switch (read.command) {
    case cmd::kChar: return HandleChar(read.key);
    case cmd::kLeft: Edit(REQ_LEFT_CHAR); break;
    case cmd::kRight: Edit(REQ_RIGHT_CHAR); break;
    case cmd::kHome: Edit(REQ_BEG_FIELD); break;
    case cmd::kEnd: Edit(REQ_END_FIELD); break;
    case cmd::kWordLeft: Edit(REQ_PREV_WORD); break;
    case cmd::kWordRight: Edit(REQ_NEXT_WORD); break;
    case cmd::kBackspace: Edit(REQ_DEL_PREV); break;
    case cmd::kDeleteChar: Edit(REQ_DEL_CHAR); break;
    case cmd::kDeleteToEnd: Edit(REQ_CLR_EOF); break;
    case cmd::kClearField: Edit(REQ_CLR_FIELD); break;
    case cmd::kInsertToggle:
      insert = !insert;
      form_driver(form, insert ? REQ_INS_MODE : REQ_OVL_MODE);
      SetCursorShape(insert ? CursorShape::kNormal : CursorShape::kBlock);
      break;
    case cmd::kNextField:
    case cmd::kPrevField: {
      const int next = Step(read.command == cmd::kNextField ? +1 : -1, past_end);
      if (past_end) return cmd::kAccept;
      if (next != current) MoveTo(next);
      break;
    }
    case cmd::kFirst: MoveTo(order.front()); break;
    case cmd::kLast: MoveTo(order.back()); break;
    case cmd::kPageUp:
    case cmd::kPageDown: {
      const int direction = read.command == cmd::kPageDown ? 1 : -1;
      if (form_rows > ViewRows()) {
        Scroll(top + direction * ViewRows(), true);
      } else {
        MoveTo(direction > 0 ? order.back() : order.front());
      }
      break;
    }
    case cmd::kClick: return Click();
    case cmd::kAccept:
    case cmd::kQuit: return read.command;
    default: break;
  }
  return cmd::kNone;
}

EntryScreen::EntryScreen() : impl_(std::make_unique<Impl>()) {}
EntryScreen::~EntryScreen() = default;

std::uint16_t EntryScreen::Init(Rect inner, const ColourSet& colours, unsigned window_options, int form_rows,
                                int form_cols) {
  Impl& e = *impl_;
  e.Release();
  e.fields.clear();
  e.texts.clear();
  e.order.clear();
  e.top = 0;
  e.fresh = true;
  e.current = -1;  // the first field of the order
  e.form_rows = form_rows > 0 ? std::max(form_rows, inner.Height()) : inner.Height();
  e.form_cols = form_cols > 0 ? form_cols : inner.Width();
  e.status = e.window.Init(inner, colours, window_options & ~window_option::kCurrent);
  return e.status;
}

std::uint16_t EntryScreen::Status() const { return impl_->status; }
Window& EntryScreen::Frame() { return impl_->window; }
void EntryScreen::SetOptions(unsigned entry_options) { impl_->options = entry_options; }

void EntryScreen::AddText(int row, int col, std::string_view cp437, AttrPair attr) {
  Impl& e = *impl_;
  if (!e.OnForm(row, col, static_cast<int>(cp437.size()))) return e.Fail(status::kBadItem);
  e.texts.push_back({row, col, std::string(cp437), attr});
  if (e.laid_out) e.PaintTexts();
}

void EntryScreen::AddLine(int row, int col, int length, std::uint8_t first, std::uint8_t middle, std::uint8_t last,
                          AttrPair attr) {
  if (length < 1) return impl_->Fail(status::kBadItem);
  std::string line(static_cast<std::size_t>(length), static_cast<char>(middle));
  line.front() = static_cast<char>(first);
  // A line of length 1 shows first, not last.
  if (length > 1) line.back() = static_cast<char>(last);
  AddText(row, col, line, attr);
}

namespace {

Field PlainField(FieldKind kind, int row, int col, int width, std::uint16_t help) {
  Field f{};
  f.kind = kind;
  f.row = row;
  f.col = col;
  f.width = width;
  f.help = help;
  return f;
}

}  // namespace

// Every field comes with its prompt, a fixed text in the prompt colour.
static int AddField(EntryScreen::Impl& e, Field f, std::string_view prompt, int prompt_row, int prompt_col) {
  // The curses form is built from the fields once, so a field added after Layout is refused.
  if (e.laid_out || !e.OnForm(f.row, f.col, f.width)) {
    e.Fail(status::kBadItem);
    return -1;
  }
  if (!prompt.empty()) {
    if (!e.OnForm(prompt_row, prompt_col, static_cast<int>(prompt.size()))) {
      e.Fail(status::kBadItem);
      return -1;
    }
    e.texts.push_back({prompt_row, prompt_col, std::string(prompt), e.window.Colours()[pair::kPrompt]});
  }
  e.fields.push_back(std::move(f));
  // The result counts from 0 and is the number that SetFieldOrder, SetCurrentField and the entry
  // hook use.
  return static_cast<int>(e.fields.size()) - 1;
}

int EntryScreen::AddTextField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, int width,
                              std::string_view picture, std::uint16_t help, std::span<std::uint8_t> bound) {
  Field f = PlainField(FieldKind::kText, row, col, width, help);
  f.picture = std::string(picture);
  f.bound = bound;
  return AddField(*impl_, std::move(f), prompt, prompt_row, prompt_col);
}

int EntryScreen::AddChoiceField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, int width,
                                std::uint16_t help, std::span<std::uint8_t> bound, ChoiceStepper stepper) {
  Field f = PlainField(FieldKind::kChoice, row, col, width, help);
  f.bound = bound;
  f.stepper = std::move(stepper);
  return AddField(*impl_, std::move(f), prompt, prompt_row, prompt_col);
}

int EntryScreen::AddYesNoField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col,
                               std::uint16_t help, std::uint8_t& bound) {
  Field f = PlainField(FieldKind::kYesNo, row, col, 1, help);
  f.yes = &bound;
  return AddField(*impl_, std::move(f), prompt, prompt_row, prompt_col);
}

int EntryScreen::AddPickField(std::string_view prompt, int prompt_row, int prompt_col, int row, int col, int width,
                              std::uint16_t help, std::span<std::uint8_t> bound, Rect list_inner,
                              std::vector<std::string> choices, int item_width) {
  Field f = PlainField(FieldKind::kPick, row, col, width, help);
  f.bound = bound;
  f.list_inner = list_inner;
  f.choices = std::move(choices);
  f.item_width = item_width;
  return AddField(*impl_, std::move(f), prompt, prompt_row, prompt_col);
}

void EntryScreen::SetFieldOrder(std::span<const int> order) {
  Impl& e = *impl_;
  // Sorted, a valid order is 0, 1, 2 and so on, one number per field: 2, 0, 1 passes, 0, 0, 1 does
  // not. It has to come after the last field is added, as the counts must agree. An empty order
  // passes, and Layout then fills in the order of adding.
  std::vector<int> sorted(order.begin(), order.end());
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != static_cast<int>(i) || sorted.size() != e.fields.size()) return e.Fail(status::kBadItem);
  }
  e.order.assign(order.begin(), order.end());
}

void EntryScreen::SetFieldEntryHook(std::function<void(int field)> hook) { impl_->entry_hook = std::move(hook); }
// The procedure replaces the bell and must not be empty, since it is called without a test.
void EntryScreen::SetErrorProc(std::function<void()> proc) { impl_->error = std::move(proc); }

std::uint16_t EntryScreen::Layout() { return impl_->Layout(); }

void EntryScreen::Draw() {
  Impl& e = *impl_;
  if (e.window.Status() != status::kOk || e.Layout() != status::kOk) return;
  e.Load();
  e.Sync();
  e.window.Draw();
}

Command EntryScreen::Process() {
  Impl& e = *impl_;
  if (e.window.Status() != status::kOk || e.Layout() != status::kOk) return cmd::kError;
  // Coming back to the screen, the cursor stands where it was left.
  Draw();
  SetCursorShape(e.insert ? CursorShape::kNormal : CursorShape::kBlock);
  // Typing goes on as it was: what was typed before a dialog stays.
  const bool fresh = e.fresh;
  e.Enter(e.current, e.CursorOffset());
  e.fresh = fresh;
  CommandSet& commands = EntryCommands();
  for (;;) {
    e.Sync();
    const CommandSet::Read read = commands.ReadCommand();
    Command result = cmd::kNone;
    if (read.command == cmd::kHelp) {
      if (!commands.CallHelp(this, e.Current().help)) result = cmd::kHelp;
    } else {
      result = e.Handle(read);
    }
    const bool end_after_key = (e.options & entry_option::kEndAfterKey) != 0;
    if (result == cmd::kNone && end_after_key) result = read.command;
    if (result != cmd::kNone || end_after_key) {
      e.StoreAll();
      e.Sync();
      return result;
    }
  }
}

void EntryScreen::Erase() { impl_->window.Erase(); }

std::uint16_t EntryScreen::CurrentHelp() const {
  const Impl& e = *impl_;
  return e.fields.empty() ? 0 : e.fields[static_cast<std::size_t>(std::max(e.current, 0))].help;
}

}  // namespace ui
