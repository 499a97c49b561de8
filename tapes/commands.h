// The commands of sondrix-tapes, each on a database already named; they
// return the exit code.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "tapes/database.h"

namespace tapes {

struct Streams {
  std::ostream& out;
  std::ostream& err;
  // Standard error is the process's and a terminal: long commands show
  // their progress on it.
  bool err_is_terminal = false;
};

enum class ExportFormat { Csv, Json, JsonLines };
int ExportTapes(const DatabaseName& name, ExportFormat format, const Streams& io);

struct ImportOptions {
  std::string file;
  bool dry_run = false;
  bool allow_duplicates = false;
  bool strict = false;  // refuse text the code page lacks instead of folding it
};
int ImportTapes(const ImportOptions& options, const DatabaseName& name, const Streams& io);
// A seam for tests: called after each tape the import adds, with the count
// added so far; none by default.
void SetAfterTapeAdded(std::function<void(std::size_t)> hook);

int CheckTapes(const DatabaseName& name, const Streams& io);

int FindTapes(const std::string& text, const DatabaseName& name, const Streams& io);

struct LabelOptions {
  enum class Format { Pdf, Png };
  std::string output;  // the PDF file (a PNG file a page), "-" for standard output
  bool all = false;
  std::string artist;  // when not all
  Format format = Format::Pdf;
  std::string paper;      // "a4" or "letter"; empty: the system's paper
  std::size_t start = 1;  // the first page's first card slot, from 1
  bool crop_marks = true, fold_marks = true;
};
// The command line's options of labels, by long name: what is wrong with
// them ("" when nothing), and the options they give.
using OptionValues = std::map<std::string, std::string>;
std::string LabelOptionsMisuse(const OptionValues& options);
LabelOptions LabelOptionsFrom(const OptionValues& options);
int WriteLabels(const LabelOptions& options, const DatabaseName& name, const Streams& io);

}  // namespace tapes
