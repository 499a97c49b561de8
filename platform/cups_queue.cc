#include "platform/cups_queue.h"

#include <cups/cups.h>

#include <memory>

namespace platform {
namespace {

struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

Dest DefaultDest() { return Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)); }

std::vector<std::string> ReasonsOf(const char* text) {
  std::vector<std::string> reasons;
  const std::string_view all = text ? text : "";
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t comma = std::min(all.find(',', at), all.size());
    const std::string_view reason = all.substr(at, comma - at);
    if (!reason.empty() && reason != "none") reasons.emplace_back(reason);
    at = comma + 1;
  }
  return reasons;
}

// The document's bytes after the job was made; false when any went astray.
bool SendDocument(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job, std::string_view job_name,
                  std::string_view pdf) {
  const std::string name(job_name);
  if (cupsStartDestDocument(http, dest, info, job, name.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    return false;
  }
  const bool written = cupsWriteRequestData(http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  // Finished in any case, so that the scheduler closes the request.
  const bool finished = cupsFinishDestDocument(http, dest, info) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  return written && finished;
}

CupsQueue machine_queue;
CupsQueue* current_queue = &machine_queue;

}  // namespace

std::optional<CupsDestination> CupsQueue::DefaultDestination() {
  const Dest dest = DefaultDest();
  if (!dest) return std::nullopt;
  CupsDestination d;
  d.name = dest->name ? dest->name : "";
  if (const char* state = cupsGetOption("printer-state", dest->num_options, dest->options)) d.state = std::atoi(state);
  d.reasons = ReasonsOf(cupsGetOption("printer-state-reasons", dest->num_options, dest->options));
  return d;
}

bool CupsQueue::PrintPdf(std::string_view job_name, std::string_view pdf) {
  const Dest dest = DefaultDest();
  if (!dest) return false;
  // The scheduler's own connection: the destination is one of its queues
  // (a printer found on the network gets a queue made for the job).
  http_t* const http = CUPS_HTTP_DEFAULT;
  const std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(http, dest.get()));
  if (!info) return false;
  cups_option_t* options = nullptr;
  const int option_count = cupsAddOption("print-scaling", "none", 0, &options);
  int job = 0;
  const std::string name(job_name);
  const ipp_status_t made = cupsCreateDestJob(http, dest.get(), info.get(), &job, name.c_str(), option_count, options);
  cupsFreeOptions(option_count, options);
  if (made > IPP_STATUS_OK_EVENTS_COMPLETE || job <= 0) return false;
  if (SendDocument(http, dest.get(), info.get(), job, job_name, pdf)) return true;
  // A job without its document would wait in the queue for ever.
  cupsCancelDestJob(http, dest.get(), job);
  return false;
}

CupsQueue& CurrentCupsQueue() { return *current_queue; }

CupsQueue* SetCupsQueue(CupsQueue* queue) {
  CupsQueue* previous = current_queue;
  current_queue = queue ? queue : &machine_queue;
  return previous;
}

}  // namespace platform
