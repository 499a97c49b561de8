// The commands of sondrix-tapes, each on a database already named; they
// return the exit code.
#pragma once

#include <ostream>
#include <string>

#include "tapes/database.h"

namespace tapes {

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

enum class ExportFormat { Csv, Json, JsonLines };
int ExportTapes(const DatabaseName& name, ExportFormat format, const Streams& io);

struct ImportOptions {
  std::string file;
  bool dry_run = false;
  bool allow_duplicates = false;
};
int ImportTapes(const ImportOptions& options, const DatabaseName& name, const Streams& io);

int CheckTapes(const DatabaseName& name, const Streams& io);

int FindTapes(const std::string& text, const DatabaseName& name, const Streams& io);

struct LabelOptions {
  std::string output;  // the PDF file
  bool all = false;
  std::string artist;  // when not all
};
int WriteLabels(const LabelOptions& options, const DatabaseName& name, const Streams& io);

}  // namespace tapes
