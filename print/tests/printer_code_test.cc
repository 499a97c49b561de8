#include <gtest/gtest.h>

#include <string>

#include "print/print.h"

namespace print {
namespace {

TEST(PrinterCodeTest, DecodePrinterCode) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {"027048", "\x1B\x30"},
      {"015", "\x0F"},
      {"0151", "\x0F"},                     // a last single character is ignored
      {"01512", std::string("\x0F\x0C")},  // a last pair is read
      {"0271", "\x1B"},
      {"300", "\x2C"},                      // modulo 256
      {"999", "\xE7"},
      {"000", std::string(1, '\0')},
      {"0", ""},
      {"27", "\x1B"},
      {"abc", std::string(1, '\0')},        // not a number
      {"0 5", "\x05"},                      // leading blanks
      {"05 ", std::string(1, '\0')},        // a blank after the number
      {"-01", "\xFF"},
      {"+12", "\x0C"},
      {"0x1", std::string(1, '\0')},
      {"027abc064", std::string("\x1B\0\x40", 3)},
      {std::string(30, '1'), std::string(10, '\x6F')},  // 111 ten times
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(DecodePrinterCode(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(PrinterCodeTest, TheFiveCodesOfTheSettings) {
  config::SettingsBlock setup = config::NewProgramFileSettings;
  setup.FormFeed.Set("");
  // Bytes after a code's length are not part of it.
  setup.StopCompressed.chars[3] = '0';
  setup.StopCompressed.chars[4] = '9';
  const PrinterCodes codes = DecodePrinterCodes(setup);
  EXPECT_EQ(codes.EightLinesPerInch, "\x1B\x30");
  EXPECT_EQ(codes.StartCompressed, "\x0F");
  EXPECT_EQ(codes.StopCompressed, "\x12");
  EXPECT_EQ(codes.FormFeed, "");
  EXPECT_EQ(codes.ResetPrinter, "\x1B\x40");
}

}  // namespace
}  // namespace print
