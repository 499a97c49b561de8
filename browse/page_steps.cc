// The page steps: filling the page from either end of the range or around
// a key, scrolling it by stepping from the key of its first or last row,
// reading the records of its rows and showing them.
#include <algorithm>
#include <utility>

#include "browse/browse_engine.h"
#include "isam/errors.h"

namespace browse::detail {
namespace {

constexpr std::int16_t TemporaryClass = 2;

}  // namespace

// ---- Key operations with the retry rule ----------------------------------

template <class Op>
KeyStep Retried(int retry_count, Op op) {
  for (int tries = 1;; ++tries) {
    op();
    if (isam::IsamStatus.Ok) return KeyStep::Found;
    const int16_t error_class = isam::IsamErrorClass();
    if (error_class == TemporaryClass && tries < retry_count) continue;
    return error_class >= TemporaryClass ? KeyStep::Fault : KeyStep::None;
  }
}

KeyStep BrowseEngine::Find(BrowseRow& row, std::int16_t direction) {
  return Retried(settings_.RetryCount, [&] { isam::FindKey(call_.fb, call_.index, row.RefNr, row.Key, direction); });
}

KeyStep BrowseEngine::Search(BrowseRow& row) {
  return Retried(settings_.RetryCount, [&] { isam::SearchKey(call_.fb, call_.index, row.RefNr, row.Key); });
}

KeyStep BrowseEngine::Next(BrowseRow& row) {
  return Retried(settings_.RetryCount, [&] { isam::NextKey(call_.fb, call_.index, row.RefNr, row.Key); });
}

KeyStep BrowseEngine::Prev(BrowseRow& row) {
  return Retried(settings_.RetryCount, [&] { isam::PrevKey(call_.fb, call_.index, row.RefNr, row.Key); });
}

// The key's first characters against each end, as long as that end.
bool BrowseEngine::InRange(std::string_view key) const {
  const std::string_view low = call_.low;
  const std::string_view high = call_.high;
  return key.substr(0, low.size()) >= low && key.substr(0, high.size()) <= high;
}

// The range's first key: Found, None when the range holds no key, or Fault.
KeyStep BrowseEngine::FirstOfRange(BrowseRow& temp) {
  temp = {call_.low, 0, {}};
  const KeyStep step = Search(temp);
  return step == KeyStep::Found && !InRange(temp.Key) ? KeyStep::None : step;
}

// The range's last key: the last entry not above the high key.
KeyStep BrowseEngine::LastOfRange(BrowseRow& temp) {
  std::string beyond = call_.high;
  beyond.resize(isam::MaxKeyLen, '\xFF');
  temp = {std::move(beyond), AboveEveryRecord, {}};
  const KeyStep step = Find(temp, -1);
  return step == KeyStep::Found && !InRange(temp.Key) ? KeyStep::None : step;
}

// ---- The page -------------------------------------------------------------

void BrowseEngine::ClearPage() {
  for (BrowseRow& row : page_) row = BrowseRow{};
}

int BrowseEngine::UsedRows() const {
  for (int place = rows_; place >= 1; --place) {
    if (page_[place].RefNr != 0) return place;
  }
  return 0;
}

// Rows 1 … Rows − 1 move down one; the last falls off.
void BrowseEngine::InsertAtTop(const BrowseRow& row) {
  std::move_backward(page_.begin() + 1, page_.begin() + rows_, page_.begin() + rows_ + 1);
  page_[1] = row;
}

// After the last used row, or, on a full page, at the bottom with the
// others moving up one.
void BrowseEngine::AppendRow(const BrowseRow& row) {
  const int used = UsedRows();
  if (used < rows_) {
    page_[used + 1] = row;
    return;
  }
  std::move(page_.begin() + 2, page_.begin() + rows_ + 1, page_.begin() + 1);
  page_[rows_] = row;
}

// The key and record number variables take the highlighted row's.
void BrowseEngine::TakeCurrentRow() {
  call_.key = page_[cur_row_].Key;
  call_.ref_nr = page_[cur_row_].RefNr;
}

// ---- Filling the page -----------------------------------------------------

std::uint16_t BrowseEngine::FillFromFirst() {
  BrowseRow temp;
  const KeyStep first = FirstOfRange(temp);
  if (first == KeyStep::Fault) return BrowseEngineError;
  if (first == KeyStep::None) return BrowseRangeEmpty;
  for (int place = 1; place <= rows_; ++place) {
    page_[place] = temp;
    if (place == rows_) break;
    const KeyStep next = Next(temp);
    if (next == KeyStep::Fault) return BrowseEngineError;
    if (next == KeyStep::None || !InRange(temp.Key)) break;
  }
  return BrowseDone;
}

std::uint16_t BrowseEngine::FillFromLast() {
  BrowseRow temp;
  const KeyStep last = LastOfRange(temp);
  if (last == KeyStep::Fault) return BrowseEngineError;
  if (last == KeyStep::None) return BrowseRangeEmpty;
  for (int inserted = 1; inserted <= rows_; ++inserted) {
    InsertAtTop(temp);
    if (inserted == rows_) break;
    const KeyStep prev = Prev(temp);
    if (prev == KeyStep::Fault) return BrowseEngineError;
    if (prev == KeyStep::None || !InRange(temp.Key)) break;
  }
  return BrowseDone;
}

// The key and record number variables (or the nearest key) at row a, the
// keys before it above and the keys after it below.
std::uint16_t BrowseEngine::PlaceKeyAt(int a) {
  ClearPage();
  BrowseRow temp{call_.key, call_.ref_nr, {}};
  KeyStep found = Find(temp, +1);
  if (found == KeyStep::None) {
    if (isam::IsamStatus.Error == isam::kNoLargerKey) {
      temp = {call_.key, call_.ref_nr, {}};
      found = Find(temp, -1);
    } else {
      found = Next(temp);
    }
  } else if (found == KeyStep::Found && !InRange(temp.Key)) {
    // Beyond the range: as when there is no larger key, take the one before.
    temp = {call_.key, call_.ref_nr, {}};
    found = Find(temp, -1);
  }
  if (found == KeyStep::Fault) return BrowseEngineError;
  if (found == KeyStep::None || !InRange(temp.Key)) return BrowseRangeEmpty;

  int top = a;
  page_[top] = temp;
  while (top > 1) {
    const KeyStep prev = Prev(temp);
    if (prev == KeyStep::Fault) return BrowseEngineError;
    if (prev == KeyStep::None || !InRange(temp.Key)) break;
    page_[--top] = temp;
  }
  if (top > 1) {
    // The range begins above row 1: the rows move up to start there.
    std::move(page_.begin() + top, page_.begin() + a + 1, page_.begin() + 1);
    for (int place = a - top + 2; place <= a; ++place) page_[place] = BrowseRow{};
    a = std::max(1, a - (top - 1));
  }
  if (a >= rows_) return BrowseDone;

  BrowseRow here{call_.key, call_.ref_nr, {}};
  const KeyStep again = Find(here, +1);
  if (again == KeyStep::Fault) return BrowseEngineError;
  if (again == KeyStep::None) {
    cur_row_ = a;
    return BrowseDone;
  }
  call_.key = here.Key;
  call_.ref_nr = here.RefNr;
  int place = a + 1;
  for (; place <= rows_; ++place) {
    const KeyStep next = Next(here);
    if (next == KeyStep::Fault) return BrowseEngineError;
    if (next == KeyStep::None || !InRange(here.Key)) break;
    page_[place] = here;
  }
  cur_row_ = std::min(a, UsedRows() + 1);
  return BrowseDone;
}

// The key (or the one before it) in row 1 and the following keys below; a
// page left short at the end of the range is topped up from above.
std::uint16_t BrowseEngine::FillFromKey(std::string key, std::int32_t ref_nr) {
  BrowseRow temp{std::move(key), ref_nr, {}};
  KeyStep found = Find(temp, -1);
  if (found == KeyStep::Fault) return BrowseEngineError;
  if (found == KeyStep::None || !InRange(temp.Key)) {
    found = Next(temp);
    if (found == KeyStep::Fault) return BrowseEngineError;
    if (found == KeyStep::None || !InRange(temp.Key)) return BrowseRangeEmpty;
  }
  int used = 1;
  page_[1] = temp;
  while (used < rows_) {
    const KeyStep next = Next(temp);
    if (next == KeyStep::Fault) return BrowseEngineError;
    if (next == KeyStep::None || !InRange(temp.Key)) break;
    page_[++used] = temp;
  }
  cur_row_ = 1;
  if (used < rows_) {
    int moved = 0;
    if (const std::uint16_t r = ScrollBack(rows_ - used, moved)) return r;
    cur_row_ = moved + 1;
  }
  return BrowseDone;
}

// Up to n keys before row 1 come in at the top.
std::uint16_t BrowseEngine::ScrollBack(int n, int& moved) {
  moved = 0;
  if (page_[1].RefNr == 0) return BrowseRangeEmpty;
  BrowseRow temp{page_[1].Key, page_[1].RefNr, {}};
  KeyStep step = Find(temp, 0);
  if (step == KeyStep::Fault) return BrowseEngineError;
  step = step == KeyStep::Found ? Prev(temp) : Find(temp, -1);
  if (step == KeyStep::Fault) return BrowseEngineError;
  if (step == KeyStep::None) {
    call_.key = page_[1].Key;
    call_.ref_nr = page_[1].RefNr;
    return PlaceKeyAt(1);
  }
  while (moved < n && InRange(temp.Key)) {
    InsertAtTop(temp);
    if (++moved == n) break;
    step = Prev(temp);
    if (step == KeyStep::Fault) return BrowseEngineError;
    if (step == KeyStep::None) break;
  }
  return BrowseDone;
}

// Up to n keys after the last used row come in at the bottom.
std::uint16_t BrowseEngine::ScrollForward(int n, int& moved) {
  moved = 0;
  const int last = UsedRows();
  if (last == 0) return BrowseRangeEmpty;
  BrowseRow temp{page_[last].Key, page_[last].RefNr, {}};
  KeyStep step = Find(temp, 0);
  if (step == KeyStep::Fault) return BrowseEngineError;
  step = step == KeyStep::Found ? Next(temp) : Find(temp, +1);
  if (step == KeyStep::Fault) return BrowseEngineError;
  if (step == KeyStep::None) {
    call_.key = page_[last].Key;
    call_.ref_nr = page_[last].RefNr;
    return PlaceKeyAt(last);
  }
  while (moved < n && InRange(temp.Key)) {
    AppendRow(temp);
    if (++moved == n) break;
    step = Next(temp);
    if (step == KeyStep::Fault) return BrowseEngineError;
    if (step == KeyStep::None) break;
  }
  return BrowseDone;
}

// The page anew from the key and record number variables; with `keep` the
// highlight stays on its screen row where keys above allow.
std::uint16_t BrowseEngine::RefreshPage(bool keep) {
  const int remembered = cur_row_;
  ClearPage();
  if (const std::uint16_t r = FillFromKey(call_.key, call_.ref_nr)) return r;
  if (keep && cur_row_ < remembered) {
    int moved = 0;
    if (const std::uint16_t r = ScrollBack(remembered - cur_row_, moved)) return r;
    cur_row_ += moved;
  }
  if (const std::uint16_t r = BuildPageRows()) return r;
  ShowPage();
  return BrowseDone;
}

// PlaceKeyAt(a), then the rows built and shown.
std::uint16_t BrowseEngine::RebuildAround(int a) {
  if (const std::uint16_t r = PlaceKeyAt(a)) return r;
  if (const std::uint16_t r = BuildPageRows()) return r;
  ShowPage();
  return BrowseDone;
}

std::uint16_t BrowseEngine::BuildPageRows() {
  for (int place = 1; place <= rows_; ++place) {
    BrowseRow& row = page_[place];
    if (row.RefNr == 0) continue;
    if (settings_.ReadRecords && row.RefNr != -1) {
      isam::GetRec(call_.fb, row.RefNr, call_.rec);
      if (!isam::IsamStatus.Ok) {
        if (isam::IsamErrorClass() > TemporaryClass) return BrowseEngineError;
        row.RefNr = -1;  // busy now; built from whatever the buffer holds
      }
    }
    call_.build_row(row, call_.index, call_.rec, call_.rec_len);
  }
  return BrowseDone;
}

void BrowseEngine::ShowPage() {
  const MouseHidden hidden(BarShown());
  for (int place = 1; place <= rows_; ++place) ShowRow(place, place == cur_row_);
}

void BrowseEngine::ShowRow(int place, bool highlighted) {
  call_.show_row(page_[place], call_.index, place, call_.start_row, highlighted, call_.offset);
}

}  // namespace browse::detail
