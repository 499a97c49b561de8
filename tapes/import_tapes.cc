#include "tapes/import_tapes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "tapes/tape_columns.h"

namespace tapes {

using tapedb::TapeRecord;

std::string Fields(const TapeRecord& tape) {
  std::string all;
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    const std::string_view text = ColumnText(tape, c);
    all += static_cast<char>(text.size());
    all += text;
  }
  return all;
}

// Each length byte and its text go to the column's place as they are: the
// form holds exactly a counted string per column, checked when it was made.
TapeRecord TapeOfFields(std::string_view fields) {
  TapeRecord tape{};
  const auto bytes = tapedb::RecordBytes(tape);
  for (const ColumnPlace& place : ColumnPlaces) {
    const std::size_t length = static_cast<unsigned char>(fields[0]);
    std::memcpy(bytes.data() + place.offset, fields.data(), 1 + length);
    fields.remove_prefix(1 + length);
  }
  return tape;
}

namespace {

// Appends the row's fields in the form of Fields to `store`, each checked;
// a file without the two choice columns, or a row with those cells empty,
// gets a new tape's values, as the form gives them. Written through a pointer into room made for the
// longest the row can take: a value's code page 437 text is never longer
// than its UTF-8.
void AppendFieldsOfRow(const ImportRow& row, Lacking lacking, ImportedFile& file) {
  std::string& store = file.store;
  // The most each column can take but for a fold, and all the columns
  // after each.
  const auto& columns = Columns();
  std::array<std::size_t, ColumnCount + 1> after{};
  for (std::size_t c = ColumnCount; c-- > 0;) {
    const bool choice = columns[c].kind != ColumnKind::Text;
    after[c] =
        after[c + 1] + 1 + (row.values[c] ? row.values[c]->size() : 0) + (choice ? tapedb::ChoiceText::Capacity : 0);
  }
  const std::size_t most = after[0];
  const std::size_t base = store.size();
  store.resize(base + most);
  char* to = store.data() + base;
  std::string cp437;
  for (std::size_t c = 0; c < ColumnCount; ++c) {
    auto value = row.values[c];
    // The usual case, printable ASCII text that fits, is copied as it is
    // while it is checked; anything else is done again the careful way.
    if (value && columns[c].kind == ColumnKind::Text && value->size() <= columns[c].capacity && row.ascii[c]) {
      *to++ = static_cast<char>(value->size());
      to = std::copy(value->begin(), value->end(), to);
      continue;
    }
    if (value && columns[c].kind == ColumnKind::Text && value->size() <= columns[c].capacity) {
      char* const start = to;
      *to++ = static_cast<char>(value->size());
      bool plain = true;
      for (const char ch : *value) {
        if (ch < 0x20 || ch >= 0x7F) {
          plain = false;
          break;
        }
        *to++ = ch;
      }
      if (plain) continue;
      to = start;
    }
    cp437.clear();
    // An empty choice cell, as a spreadsheet leaves it, takes a new
    // tape's value, as a missing column does.
    if (value && value->empty() && columns[c].kind != ColumnKind::Text) value.reset();
    if (value) {
      bool folded = false;
      const std::string reason = ColumnValue(c, *value, cp437, lacking, &folded);
      if (!reason.empty()) {
        file.problems.push_back({row.line, columns[c].name, reason});
        cp437.clear();
      } else if (folded) {
        std::string stored;
        AppendAsUtf8(stored, cp437);
        file.notes.push_back(
            {row.line, columns[c].name, "\"" + std::string(*value) + "\" stored as \"" + stored + "\""});
      }
    } else if (columns[c].kind == ColumnKind::NoiseReduction) {
      cp437 = tapedb::NewTapeNoiseReduction;
    } else if (columns[c].kind == ColumnKind::Bias) {
      cp437 = tapedb::NewTapeBias;
    }
    // A fold can be longer than its UTF-8 (⅞ is " 7/8"): room is made.
    const auto at = static_cast<std::size_t>(to - store.data());
    if (store.size() < at + 1 + cp437.size() + after[c + 1]) store.resize(at + 1 + cp437.size() + after[c + 1]);
    to = store.data() + at;
    *to++ = static_cast<char>(cp437.size());
    to = std::copy(cp437.begin(), cp437.end(), to);
  }
  store.resize(static_cast<std::size_t>(to - store.data()));
}

}  // namespace

ImportedFile ReadImportTapes(std::string_view text, Lacking lacking) {
  ImportedFile file;
  // Where each row's fields begin in the store; made views once it has
  // stopped growing.
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  file.store.reserve(text.size());
  ReadImportRows(
      text,
      [&](const ImportRow& row) {
        rows.emplace_back(row.line, file.store.size());
        AppendFieldsOfRow(row, lacking, file);
      },
      file.problems);
  if (!file.problems.empty()) return file;
  file.tapes.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t end = r + 1 < rows.size() ? rows[r + 1].second : file.store.size();
    file.tapes.push_back({rows[r].first, std::string_view(file.store).substr(rows[r].second, end - rows[r].second)});
  }
  return file;
}

void ForEachImportTape(std::string_view text, Lacking lacking,
                       const std::function<void(std::size_t line, std::string_view fields)>& each,
                       std::vector<RowProblem>& problems, std::vector<RowProblem>* notes) {
  // One row's fields at a time; its problems and notes are moved out after it.
  ImportedFile row_file;
  ReadImportRows(
      text,
      [&](const ImportRow& row) {
        row_file.store.clear();
        AppendFieldsOfRow(row, lacking, row_file);
        if (notes != nullptr) std::ranges::move(row_file.notes, std::back_inserter(*notes));
        row_file.notes.clear();
        if (!row_file.problems.empty()) {
          std::ranges::move(row_file.problems, std::back_inserter(problems));
          row_file.problems.clear();
          return;
        }
        each(row.line, row_file.store);
      },
      problems);
}

}  // namespace tapes
