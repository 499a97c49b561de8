// The label on the "PDF" and "CUPS" ports. The file is a new one whose name
// is made from the tape's artist and titles, kept to letters, digits, "_"
// and "-", so that no byte of a tape changes where it goes; the CUPS job is
// made in memory and sent with print-scaling=none, at its true size.
//
//   destination state                        PrinterFault
//   the scheduler does not answer in time    2 not ready
//   no destination at all                    5 port does not exist
//   media-empty, media-needed                3 out of paper
//   stopped, offline, or rejecting jobs      2 not ready
//   processing, the scheduler saying why     4 busy (a printer gone away
//                                              keeps its first job for ever)
//   processing another job                   passes: the job waits
//
// The scheduler's printer-state-message (else the reasons' keywords) goes
// with every refusal, for the error dialog to show.
#include "print/label_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/cups_queue.h"
#include "print/label_pdf.h"
#include "print/print.h"

namespace print::detail {
namespace {

// Code page 437's accented letters 80h-9Ah and A0h-A5h without their accents.
constexpr std::string_view kFoldedLetters80 = "CueaaaaceeeiiiAAEaAooouuyOU";
constexpr std::string_view kFoldedLettersA0 = "aiounN";
// So that "Label written to " and the name, "-9999.pdf" at most, fit one
// screen line.
constexpr std::size_t kMostStemLength = 54;
constexpr int kMostCopies = 9999;

void AppendSafe(std::string& stem, std::string_view cp437) {
  bool gap = false;
  for (const char ch : cp437) {
    const unsigned char b = static_cast<unsigned char>(ch);
    char c = 0;
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) c = ch;
    if (b >= 0x80 && b < 0x80 + kFoldedLetters80.size()) c = kFoldedLetters80[b - 0x80];
    if (b >= 0xA0 && b < 0xA0 + kFoldedLettersA0.size()) c = kFoldedLettersA0[b - 0xA0];
    if (c == 0) {
      gap = true;
      continue;
    }
    if (gap && !stem.empty() && stem.back() != '-') stem += '_';
    gap = false;
    stem += c;
  }
}

const std::string kNoAnswerDetail =
    "The CUPS scheduler did not answer within " + std::to_string(platform::kCupsTimeLimitSeconds) + " s.";
const std::string kNoDestinationDetail = "No CUPS printer is the default.";

// Why the destination refuses, in the scheduler's words when it has any.
std::string Explanation(const platform::CupsDestination& d) {
  if (!d.message.empty()) return d.message;
  std::string reasons;
  for (const std::string& r : d.reasons) reasons += (reasons.empty() ? "" : ", ") + r;
  return reasons;
}

bool HasReason(const platform::CupsDestination& d, std::initializer_list<std::string_view> keywords) {
  for (const std::string& reason : d.reasons) {
    for (std::string_view k : keywords) {
      if (reason.rfind(k, 0) != 0) continue;
      const std::string_view rest = std::string_view(reason).substr(k.size());
      if (rest.empty() || rest == "-error" || rest == "-warning" || rest == "-report") return true;
    }
  }
  return false;
}

std::optional<std::string> Pdf(const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  return CentredLabelPdf(label, charset, SystemPaper(), LabelTitle(tape));
}

// Creates the first free name of the stem's: NAME.pdf, NAME-2.pdf, ...
int CreateNew(const std::string& stem, std::string& name) {
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    name = stem + (copy == 1 ? "" : "-" + std::to_string(copy)) + ".pdf";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::uint16_t PdfFolderFault() { return ::access(".", W_OK | X_OK) == 0 ? kNoFault : kIoError; }

CupsVerdict CupsDestinationFault() {
  const platform::CupsLookup lookup = platform::CurrentCupsQueue().DefaultDestination();
  switch (lookup.outcome) {
    case platform::CupsLookup::Outcome::kNoAnswer: return {kNotReady, kNoAnswerDetail};
    case platform::CupsLookup::Outcome::kNoDestination: return {kNoSuchPort, kNoDestinationDetail};
    case platform::CupsLookup::Outcome::kFound: break;
  }
  const platform::CupsDestination& d = lookup.destination;
  std::uint16_t fault = kNoFault;
  if (HasReason(d, {"media-empty", "media-needed"})) {
    fault = kOutOfPaper;
  } else if (d.state == platform::kCupsStopped || HasReason(d, {"offline"}) || !d.accepting) {
    fault = kNotReady;
  } else if (d.state == platform::kCupsProcessing && !d.message.empty()) {
    fault = kBusy;
  }
  return {fault, fault == kNoFault ? "" : Explanation(d)};
}

std::string CupsQueueName() {
  const platform::CupsLookup lookup = platform::CurrentCupsQueue().DefaultDestination();
  return lookup.outcome == platform::CupsLookup::Outcome::kFound ? lookup.destination.name : "";
}

std::optional<std::string> WritePdfLabel(const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const std::optional<std::string> pdf = Pdf(tape, charset, label);
  if (!pdf) return std::nullopt;
  std::string name;
  const int fd = CreateNew(LabelFileStem(tape), name);
  if (fd < 0) return std::nullopt;
  const bool written = WriteAll(fd, *pdf);
  if (::close(fd) != 0 || !written) {
    ::unlink(name.c_str());
    return std::nullopt;
  }
  return name;
}

platform::CupsJob SendCupsLabel(const tapedb::TapeRecord& tape, bool charset, const std::string& label) {
  const std::optional<std::string> pdf = Pdf(tape, charset, label);
  if (!pdf) return {platform::CupsJob::Outcome::kRefused, "", 0, ""};
  platform::CupsJob job = platform::CurrentCupsQueue().PrintPdf(LabelTitle(tape), *pdf);
  if (job.outcome == platform::CupsJob::Outcome::kNoAnswer) job.message = kNoAnswerDetail;
  return job;
}

}  // namespace print::detail

namespace print {

std::string LabelFileStem(const tapedb::TapeRecord& tape) {
  std::string stem;
  for (const std::string_view part : {tape.Artist.View(), tape.SideATitle.View(), tape.SideBTitle.View()}) {
    const std::size_t before = stem.size();
    if (!stem.empty()) stem += '-';
    detail::AppendSafe(stem, part);
    if (stem.size() == before + 1) stem.resize(before);  // nothing safe in it
  }
  if (stem.size() > detail::kMostStemLength) stem.resize(detail::kMostStemLength);
  while (!stem.empty() && (stem.back() == '-' || stem.back() == '_')) stem.pop_back();
  return stem.empty() ? "label" : stem;
}

std::string LabelTitle(const tapedb::TapeRecord& tape) {
  std::string title(tape.Artist.View());
  const std::string_view a = tape.SideATitle.View(), b = tape.SideBTitle.View();
  if (!a.empty() || !b.empty()) {
    if (!title.empty()) title += " - ";
    title += std::string(a) + (a.empty() || b.empty() ? "" : " / ") + std::string(b);
  }
  return platform::Cp437ToUtf8(title.empty() ? "Label" : title);
}

}  // namespace print
