// A store that failed or was refused is never silent: AddTape, UpdateTape
// and DeleteTape have undone their own partial work, and the user is told
// why the tape is not stored, changed or deleted before the next screen.
#include "records/store_failure.h"

#include "platform/pause.h"
#include "records/records.h"
#include "tapedb/tapedb.h"
#include "ui/ui.h"

namespace records {
namespace {

constexpr int kMessageCol = 10;
constexpr int kMessageRow = 12;
constexpr std::uint32_t kMessagePause = 350'000;
constexpr std::string_view kUpdateRefused = "Unable to update record";

void ShowForAMoment(std::string_view text) {
  ui::ClearWindow();
  ui::GotoXY(kMessageCol, kMessageRow);
  ui::WriteLine(text);
  ui::Refresh();
  platform::Pause(kMessagePause);
  // The message has been read: none of it stays beside the next screen, nor
  // is it repeated on the terminal when the program ends.
  ui::ClearWindow();
  ui::Refresh();
}

}  // namespace

std::string StoreFailureText(const isam::IsamStatusRecord& status) {
  const std::string_view own = tapedb::TapeMessage(tapedb::TapeMessageColumn::Add, status.Error);
  if (!own.empty()) return std::string(own);
  return std::to_string(status.Error) + " : " + std::string(isam::IsamErrorMessage(status.Error));
}

void ReportStoreFailure(const isam::IsamStatusRecord& status) { ShowForAMoment(StoreFailureText(status)); }

void ReportIfNotUpdated(bool stored, const TapeRecord& tape) {
  if (stored) return;
  if (!isam::IsamStatus.Ok) return ReportStoreFailure(isam::IsamStatus);
  if (tape.Artist.View().empty()) ShowForAMoment(kUpdateRefused);
}

}  // namespace records
