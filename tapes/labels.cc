// labels: the labels of the chosen tapes in artist order, drawn as the
// program's PDF port draws them, on sheets laid for an office printer: as
// one PDF, or one PNG a page.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "config/settings.h"
#include "print/label_pdf.h"
#include "print/print.h"
#include "tapedb/tapedb.h"
#include "tapes/case_fold.h"
#include "tapes/commands.h"
#include "tapes/tape_columns.h"
#include "tapes/tapes.h"

namespace tapes {
namespace {

constexpr int kBadUsage = 2;

// A document drawn into `sink`; false when it could not be.
using Draw = std::function<bool(const print::ByteSink& sink)>;

// Files written beside their targets and renamed over them once every one
// is whole, so that a failure leaves no half-written file.
bool WriteFiles(const std::vector<std::string>& paths, const std::vector<Draw>& documents, std::ostream& err) {
  std::vector<std::string> written;
  auto fail = [&](const std::string& path, const char* why) {
    err << "sondrix-tapes: " << path << ": " << why << '\n';
    for (const std::string& w : written) ::unlink((w + ".part").c_str());
    return false;
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string temporary = std::filesystem::absolute(paths[i]).string() + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wbe");
    if (file == nullptr) return fail(paths[i], std::strerror(errno));
    written.push_back(std::filesystem::absolute(paths[i]).string());
    const bool drawn = documents[i](
        [file](std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); });
    const int close_error = std::fclose(file) == 0 ? 0 : errno;
    if (!drawn) return fail(paths[i], "the labels could not be written");
    if (close_error != 0) return fail(paths[i], std::strerror(close_error));
  }
  for (const std::string& w : written) {
    if (::rename((w + ".part").c_str(), w.c_str()) != 0) return fail(w, std::strerror(errno));
  }
  return true;
}

// NAME.png for one page; NAME-1.png, NAME-2.png, ... for several.
std::vector<std::string> PngNames(const std::string& output, std::size_t pages) {
  if (pages == 1) return {output};
  std::string stem = output;
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
  std::vector<std::string> names;
  for (std::size_t p = 1; p <= pages; ++p) names.push_back(stem + "-" + std::to_string(p) + ".png");
  return names;
}

print::Paper PaperOf(const std::string& name) {
  if (name == "a4") return print::kA4Paper;
  if (name == "letter") return print::kLetterPaper;
  return print::SystemPaper();
}

std::vector<Draw> Documents(const LabelOptions& options, const std::vector<print::LabelPage>& pages,
                            const print::Sheet& sheet) {
  std::vector<Draw> documents;
  if (options.format == LabelOptions::Format::Pdf) {
    documents.push_back([&](const print::ByteSink& sink) {
      return print::WriteLabelPdf(sink, pages, sheet.page, "Sondrix labels", sheet.extras);
    });
    return documents;
  }
  for (const print::LabelPage& page : pages) {
    documents.push_back(
        [&](const print::ByteSink& sink) { return print::WriteLabelPng(sink, page, sheet.page, sheet.extras); });
  }
  return documents;
}

int WriteSheets(const LabelOptions& options, const std::vector<std::string>& streams, bool charset, const Streams& io) {
  const print::Sheet sheet =
      print::LaySheet(PaperOf(options.paper), streams.front(), {options.crop_marks, options.fold_marks});
  if (options.start > sheet.slots.size()) {
    io.err << "sondrix-tapes labels: --start is 1 to " << sheet.slots.size() << ": a page of this paper holds "
           << Counted(sheet.slots.size(), "card") << "\nTry 'sondrix-tapes --help'.\n";
    return kBadUsage;
  }
  const std::vector<print::LabelPage> pages = print::SheetPages(sheet, streams, charset, options.start - 1);
  const std::vector<Draw> documents = Documents(options, pages, sheet);
  if (options.output == "-") {
    if (documents.size() > 1) {
      io.err << "sondrix-tapes: labels: " << pages.size()
             << " pages are more than one PNG; name a file with -o, or choose fewer tapes\n";
      return 1;
    }
    io.out.flush();
    const bool written = documents.front()([&](std::string_view bytes) {
      io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return io.out.good();
    });
    io.out.flush();
    if (!written || !io.out) {
      io.err << "sondrix-tapes: labels: standard output: the labels could not be written\n";
      return 1;
    }
    io.err << Counted(streams.size(), "label") << " written to standard output\n";
    return 0;
  }
  const std::vector<std::string> names = options.format == LabelOptions::Format::Pdf
                                             ? std::vector<std::string>{options.output}
                                             : PngNames(options.output, pages.size());
  if (!WriteFiles(names, documents, io.err)) return 1;
  io.out << Counted(streams.size(), "label") << " written to " << names.front();
  for (std::size_t i = 1; i < names.size(); ++i) io.out << (i + 1 == names.size() ? " and " : ", ") << names[i];
  io.out << '\n';
  return 0;
}

std::string OptionOr(const OptionValues& options, const std::string& name, const std::string& otherwise) {
  const auto it = options.find(name);
  return it == options.end() ? otherwise : it->second;
}

std::optional<std::size_t> CountOf(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const auto n = static_cast<std::size_t>(std::stoi(text));
  return n > 0 ? std::optional(n) : std::nullopt;
}

std::optional<print::LabelMarks> MarksOf(const std::string& text) {
  if (text == "crop,fold" || text == "fold,crop") return print::kCropAndFoldMarks;
  if (text == "crop") return print::LabelMarks{true, false};
  if (text == "fold") return print::LabelMarks{false, true};
  if (text == "none") return print::LabelMarks{};
  return {};
}

}  // namespace

std::string LabelOptionsMisuse(const OptionValues& options) {
  if (options.contains("all") == options.contains("artist")) return "give --artist TEXT or --all";
  if (options.contains("artist") && options.at("artist").empty()) return "--artist TEXT is empty";
  if (OptionOr(options, "output", "").empty()) return "-o FILE is needed (- for standard output)";
  const std::string format = OptionOr(options, "format", "pdf"), paper = OptionOr(options, "paper", "a4");
  if (format != "pdf" && format != "png") return "--format is pdf or png";
  if (paper != "a4" && paper != "letter") return "--paper is a4 or letter";
  if (!MarksOf(OptionOr(options, "marks", "none"))) return "--marks is crop,fold, crop, fold or none";
  if (!CountOf(OptionOr(options, "start", "1"))) return "--start is the number of a card's place on the page, from 1";
  return "";
}

LabelOptions LabelOptionsFrom(const OptionValues& options) {
  LabelOptions o;
  o.output = OptionOr(options, "output", "");
  o.all = options.contains("all");
  o.artist = OptionOr(options, "artist", "");
  o.format = OptionOr(options, "format", "pdf") == "png" ? LabelOptions::Format::Png : LabelOptions::Format::Pdf;
  o.paper = OptionOr(options, "paper", "");
  o.start = CountOf(OptionOr(options, "start", "1")).value_or(1);
  const print::LabelMarks marks = MarksOf(OptionOr(options, "marks", "crop,fold")).value_or(print::kCropAndFoldMarks);
  o.crop_marks = marks.crop;
  o.fold_marks = marks.fold;
  return o;
}

int WriteLabels(const LabelOptions& options, const DatabaseName& name, const Streams& io) {
  std::string search;
  if (!options.all) {
    std::string reason;
    const auto cp437 = SearchedText(options.artist, reason);
    if (!cp437) {
      io.err << "sondrix-tapes: labels: " << reason << ", so no artist can hold the text\n";
      return 1;
    }
    // As find matches it: in either case, accented letters too.
    search = CaseFolded(*cp437);
  }
  const auto db = CommandDatabase::Open(name, CommandDatabase::Purpose::Read, io.err);
  if (!db) return 1;
  const DatabaseFiles& files = db->Files();
  // The codes and the character set of the program beside the tool.
  const config::SettingsBlock setup = SettingsOfProgram();
  const bool charset = setup.IbmCharset != 0;
  const print::PrinterCodes codes = print::DecodePrinterCodes(setup);
  std::vector<std::string> streams;
  tapedb::TapeRecord tape;
  for (int32_t n : TapesInArtistOrder(files)) {
    files.ReadTape(n, tape);
    if (options.all || HoldsFolded(tape.Artist.View(), search))
      streams.push_back(print::ComposeLabel(tape, charset, codes));
  }
  if (!db->Close(io.err)) return 1;
  if (streams.empty()) {
    io.err << "sondrix-tapes: labels: no tape" << (options.all ? "" : " whose artist holds \"" + options.artist + "\"")
           << " in " << name.shown << "; no file was written\n";
    return 1;
  }
  return WriteSheets(options, streams, charset, io);
}

}  // namespace tapes
