// labels: the labels of the chosen tapes in artist order as one PDF, at
// their printed size, as many to a page as fit on the system's paper, drawn
// as the program's PDF port draws them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "config/settings.h"
#include "print/label_pdf.h"
#include "print/print.h"
#include "tapedb/tapedb.h"
#include "tapes/commands.h"
#include "tapes/tape_columns.h"
#include "tapes/tapes.h"

namespace tapes {
namespace {

// Places the cards in a grid, the space left over shared out evenly.
std::vector<print::LabelPage> Sheets(const std::vector<std::string>& streams, bool charset, const print::Paper& paper) {
  std::vector<print::LabelPage> pages;
  if (streams.empty()) return pages;
  const print::Paper card = print::CardSize(streams.front());
  const int columns = std::max(1, static_cast<int>(std::floor(paper.width_mm / card.width_mm)));
  const int rows = std::max(1, static_cast<int>(std::floor(paper.height_mm / card.height_mm)));
  const double gap_x = std::max(0.0, (paper.width_mm - columns * card.width_mm) / (columns + 1));
  const double gap_y = std::max(0.0, (paper.height_mm - rows * card.height_mm) / (rows + 1));
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const auto place = static_cast<int>(i % static_cast<std::size_t>(columns * rows));
    if (place == 0) pages.emplace_back();
    const int column = place % columns, row = place / columns;
    pages.back().push_back(
        {streams[i], charset, gap_x + column * (card.width_mm + gap_x), gap_y + row * (card.height_mm + gap_y)});
  }
  return pages;
}

// Written beside the target and renamed over it, so that a failure leaves
// no half-written file.
bool WritePdf(const std::string& path, const std::vector<print::LabelPage>& pages, const print::Paper& paper,
              std::ostream& err) {
  const std::string temporary = path + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    err << "sondrix-tapes: " << path << ": " << std::strerror(errno) << '\n';
    return false;
  }
  const bool written = print::WriteLabelPdf(fd, pages, paper, "Sondrix labels");
  const bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  err << "sondrix-tapes: " << path << ": "
      << (written && closed ? std::strerror(errno) : "the PDF could not be written") << '\n';
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace

int WriteLabels(const LabelOptions& options, const DatabaseName& name, const Streams& io) {
  std::string search;
  if (!options.all) {
    std::string reason;
    const auto cp437 = Utf8ToCodePage(options.artist, reason);
    if (!cp437) {
      io.err << "sondrix-tapes: labels: " << reason << ", so no artist can hold the text\n";
      return 1;
    }
    // The program's search by artist: a-z in either case, as the artist key.
    tapedb::TapeRecord probe{};
    probe.Artist.Set(*cp437);
    search = tapedb::TapeKey(probe, tapedb::ArtistKey);
  }
  const std::string output = std::filesystem::absolute(options.output).string();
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
    if (options.all || tapedb::TapeMatchesArtist(tape, search))
      streams.push_back(print::ComposeLabel(tape, charset, codes));
  }
  if (!db->Close(io.err)) return 1;
  if (streams.empty()) {
    io.err << "sondrix-tapes: labels: no tape" << (options.all ? "" : " whose artist holds \"" + options.artist + "\"")
           << " in " << name.shown << "; no file was written\n";
    return 1;
  }
  const print::Paper paper = print::SystemPaper();
  if (!WritePdf(output, Sheets(streams, charset, paper), paper, io.err)) return 1;
  io.out << Counted(streams.size(), "label") << " written to " << options.output << '\n';
  return 0;
}

}  // namespace tapes
