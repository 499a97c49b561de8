// Fuzz target: any bytes as a file to import (CSV with a header row, a
// JSON array of tapes, or JSON lines). Whatever it holds, reading it ends
// without a fault. When its rows are tapes, each is one the database can
// hold (every text a counted string within its field, no byte of it a
// printer's control code), and the tapes
// written out as export writes them, as CSV, as a JSON array and as JSON
// lines, read back as exactly the same tapes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tapes/import_tapes.h"
#include "tapes/tape_columns.h"
#include "tapes/tape_csv.h"
#include "tapes/tape_json.h"

namespace tapes::fuzz {
namespace {

using tapedb::TapeRecord;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "import finding: %s\n", what.c_str());
  std::abort();
}

enum class Form { Csv, JsonArray, JsonLines };

// The tapes as export writes them in that form.
std::string Written(const std::vector<TapeRecord>& tapes, Form form) {
  if (form == Form::Csv) {
    std::ostringstream out;
    TapeCsvWriter csv(out);
    csv.Append(TapeCsvHeader());
    for (const TapeRecord& tape : tapes) csv.AppendTape(tapedb::RecordBytes(tape));
    csv.Flush();
    return out.str();
  }
  std::string text = form == Form::JsonArray ? "[" : "";
  for (std::size_t i = 0; i < tapes.size(); ++i) {
    if (form == Form::JsonArray) text += i == 0 ? "\n" : ",\n";
    text += TapeJson(tapes[i]).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (form == Form::JsonLines) text += '\n';
  }
  if (form == Form::JsonArray) text += tapes.empty() ? "]\n" : "\n]\n";
  return text;
}

void ExpectHoldable(const TapeRecord& tape, std::string_view fields) {
  const auto bytes = tapedb::RecordBytes(tape);
  for (const ColumnPlace& place : ColumnPlaces) {
    const std::size_t length = static_cast<std::uint8_t>(bytes[place.offset]);
    if (length > place.capacity) Finding("a text longer than its field");
    for (std::size_t i = 1; i <= length; ++i) {
      const auto b = static_cast<std::uint8_t>(bytes[place.offset + i]);
      if (b < 0x20 || b == 0x7F) Finding("a printer's control code stored in a text");
    }
  }
  if (Fields(tape) != fields) Finding("a tape's fields differ from the tape made of them");
}

void ExpectReadBack(const std::vector<TapeRecord>& tapes, Form form) {
  static const char* const names[] = {"CSV", "a JSON array", "JSON lines"};
  const std::string name = names[static_cast<int>(form)];
  const ImportedFile back = ReadImportTapes(Written(tapes, form));
  if (!back.problems.empty())
    Finding("tapes written as " + name + " read back with problems: " + back.problems[0].reason);
  if (back.tapes.size() != tapes.size()) Finding("tapes written as " + name + " read back as another number of tapes");
  for (std::size_t i = 0; i < tapes.size(); ++i) {
    if (back.tapes[i].fields != Fields(tapes[i])) Finding("a tape written as " + name + " read back as another tape");
  }
}

}  // namespace
}  // namespace tapes::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tapes;
  using namespace tapes::fuzz;
  const ImportedFile file = ReadImportTapes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!file.problems.empty()) {
    if (!file.tapes.empty()) Finding("tapes given beside the problems that refuse the file");
    return 0;
  }
  std::vector<tapedb::TapeRecord> tapes;
  for (const ImportedTape& imported : file.tapes) {
    tapes.push_back(TapeOfFields(imported.fields));
    ExpectHoldable(tapes.back(), imported.fields);
  }
  ExpectReadBack(tapes, Form::Csv);
  ExpectReadBack(tapes, Form::JsonArray);
  if (!tapes.empty()) ExpectReadBack(tapes, Form::JsonLines);
  return 0;
}
