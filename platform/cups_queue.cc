#include "platform/cups_queue.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>

namespace platform {
namespace {

struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};
struct IppFree {
  void operator()(ipp_t* i) const { ippDelete(i); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// A connection to the scheduler of our own, on which every wait for it
// ends after the time limit (libcups' shared connection waits for as long
// as the scheduler takes).
class Scheduler {
 public:
  Scheduler()
      : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           kCupsTimeLimitSeconds * 1000, nullptr)) {
    if (http_ != nullptr) httpSetTimeout(http_, kCupsTimeLimitSeconds, GiveUp, this);
  }
  ~Scheduler() {
    if (http_ != nullptr) httpClose(http_);
  }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  http_t* Http() const { return http_; }
  // Connected, and no call has run out of time.
  bool Answers() const { return http_ != nullptr && !timed_out_; }

 private:
  static int GiveUp(http_t*, void* self) {
    static_cast<Scheduler*>(self)->timed_out_ = true;
    return 0;  // no more waiting
  }
  http_t* http_;
  bool timed_out_ = false;
};

std::vector<std::string> ReasonsOf(std::string_view all) {
  std::vector<std::string> reasons;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t comma = std::min(all.find(',', at), all.size());
    const std::string_view reason = all.substr(at, comma - at);
    if (!reason.empty() && reason != "none") reasons.emplace_back(reason);
    at = comma + 1;
  }
  return reasons;
}

std::string OptionOf(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value != nullptr ? value : "";
}

// The destination's state as the scheduler has it now, with its message,
// which the destination's options leave out; false when it did not answer.
bool AskState(Scheduler& scheduler, const cups_dest_t& dest, CupsDestination& d) {
  const std::string uri = OptionOf(dest, "printer-uri-supported");
  if (uri.empty()) return true;  // a printer not yet a queue: the options are all there is
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  static const char* const kWanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kWanted);
  const Ipp response(cupsDoRequest(scheduler.Http(), request, "/"));
  if (!scheduler.Answers()) return false;
  if (!response) return true;
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
    d.state = ippGetInteger(a, 0);
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
    d.reasons.clear();
    for (int i = 0; i < ippGetCount(a); ++i) {
      const std::vector<std::string> one = ReasonsOf(ippGetString(a, i, nullptr));
      d.reasons.insert(d.reasons.end(), one.begin(), one.end());
    }
  }
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)) {
    const char* message = ippGetString(a, 0, nullptr);
    d.message = message != nullptr ? message : "";
  }
  if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    d.accepting = ippGetBoolean(a, 0) != 0;
  }
  return true;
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

CupsJob Refused(const std::string& queue) {
  return {CupsJob::Outcome::kRefused, queue, 0, cupsLastErrorString() ? cupsLastErrorString() : ""};
}

CupsQueue machine_queue;
CupsQueue* current_queue = &machine_queue;

}  // namespace

CupsLookup CupsQueue::DefaultDestination() {
  Scheduler scheduler;
  if (!scheduler.Answers()) return {CupsLookup::Outcome::kNoAnswer, {}};
  const Dest dest(cupsGetNamedDest(scheduler.Http(), nullptr, nullptr));
  if (!scheduler.Answers()) return {CupsLookup::Outcome::kNoAnswer, {}};
  if (!dest) return {CupsLookup::Outcome::kNoDestination, {}};
  CupsDestination d;
  d.name = dest->name ? dest->name : "";
  if (const std::string state = OptionOf(*dest, "printer-state"); !state.empty()) d.state = std::atoi(state.c_str());
  d.reasons = ReasonsOf(OptionOf(*dest, "printer-state-reasons"));
  d.accepting = OptionOf(*dest, "printer-is-accepting-jobs") != "false";
  if (!AskState(scheduler, *dest, d)) return {CupsLookup::Outcome::kNoAnswer, {}};
  return {CupsLookup::Outcome::kFound, d};
}

CupsJob CupsQueue::PrintPdf(std::string_view job_name, std::string_view pdf) {
  Scheduler scheduler;
  const CupsJob no_answer = {CupsJob::Outcome::kNoAnswer, "", 0, ""};
  if (!scheduler.Answers()) return no_answer;
  http_t* const http = scheduler.Http();
  const Dest dest(cupsGetNamedDest(http, nullptr, nullptr));
  if (!scheduler.Answers()) return no_answer;
  if (!dest) return Refused("");
  const std::string queue = dest->name ? dest->name : "";
  const std::unique_ptr<cups_dinfo_t, InfoFree> info(cupsCopyDestInfo(http, dest.get()));
  if (!scheduler.Answers()) return no_answer;
  if (!info) return Refused(queue);
  cups_option_t* options = nullptr;
  const int option_count = cupsAddOption("print-scaling", "none", 0, &options);
  int job = 0;
  const std::string name(job_name);
  const ipp_status_t made = cupsCreateDestJob(http, dest.get(), info.get(), &job, name.c_str(), option_count, options);
  cupsFreeOptions(option_count, options);
  if (!scheduler.Answers()) return no_answer;
  if (made > IPP_STATUS_OK_EVENTS_COMPLETE || job <= 0) return Refused(queue);
  if (SendDocument(http, dest.get(), info.get(), job, job_name, pdf) && scheduler.Answers()) {
    return {CupsJob::Outcome::kTaken, queue, job, ""};
  }
  const CupsJob failed = scheduler.Answers() ? Refused(queue) : no_answer;
  // A job without its document would wait in the queue for ever; a
  // connection of its own, as this one may have run out of time.
  Scheduler again;
  if (again.Answers()) cupsCancelDestJob(again.Http(), dest.get(), job);
  return failed;
}

CupsQueue& CurrentCupsQueue() { return *current_queue; }

CupsQueue* SetCupsQueue(CupsQueue* queue) {
  CupsQueue* previous = current_queue;
  current_queue = queue ? queue : &machine_queue;
  return previous;
}

}  // namespace platform
