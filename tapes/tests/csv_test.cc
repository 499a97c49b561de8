// The CSV reader takes plain fields eight bytes at a time: a comma, a line
// end or a byte outside printable ASCII at any place in or around a word
// must end or mark the field as a byte-at-a-time reading would.
#include "tapes/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tapes::test {
namespace {

struct Read {
  std::vector<std::string> fields;
  std::vector<bool> ascii;
};

std::vector<Read> ReadAll(std::string_view text) {
  std::vector<Read> rows;
  const CsvError error = ParseCsv(text, [&](const CsvRow& row) {
    Read read;
    for (std::size_t f = 0; f < row.fields.size(); ++f) {
      read.fields.emplace_back(row.fields[f]);
      read.ascii.push_back(row.ascii[f] != 0);
    }
    rows.push_back(read);
  });
  EXPECT_TRUE(error.reason.empty()) << error.reason;
  return rows;
}

TEST(CsvReaderTest, EveryPlaceOfASeparatorOrAWideByteInAField) {
  const std::string odd_bytes[] = {",", "\r\n", "\n", "\xC3\xA9", "\x7F", "\x1F", "\""};
  for (std::size_t length = 0; length <= 19; ++length) {
    for (std::size_t place = 0; place <= length; ++place) {
      for (const std::string& odd : odd_bytes) {
        if (odd == "\"" && place == 0) continue;  // that begins a quoted field
        const std::string before(place, 'a'), after(length - place, 'b');
        const std::string text = before + odd + after + ",z\r\n";
        const std::vector<Read> rows = ReadAll(text);
        const std::string where = "length " + std::to_string(length) + " place " + std::to_string(place) + " byte " +
                                  std::to_string(static_cast<unsigned char>(odd[0]));
        if (odd == ",") {
          ASSERT_EQ(rows.size(), 1u) << where;
          EXPECT_EQ(rows[0].fields, (std::vector<std::string>{before, after, "z"})) << where;
          EXPECT_EQ(rows[0].ascii, (std::vector<bool>{true, true, true})) << where;
        } else if (odd == "\r\n" || odd == "\n") {
          const bool blank_first = before.empty();
          ASSERT_EQ(rows.size(), blank_first ? 1u : 2u) << where;
          if (!blank_first) {
            EXPECT_EQ(rows[0].fields, (std::vector<std::string>{before})) << where;
          }
          EXPECT_EQ(rows.back().fields, (std::vector<std::string>{after, "z"})) << where;
        } else {
          ASSERT_EQ(rows.size(), 1u) << where;
          EXPECT_EQ(rows[0].fields, (std::vector<std::string>{before + odd + after, "z"})) << where;
          // A quote inside a plain field is taken as it is, and is printable.
          EXPECT_EQ(rows[0].ascii, (std::vector<bool>{odd == "\"", true})) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tapes::test
