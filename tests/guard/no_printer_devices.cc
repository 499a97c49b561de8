// Linked into every test program: the machine's printer devices are out of
// reach. A test that reached one without FakePrinterNodes in place would
// print on a real port (COM1 is this machine's console); here it fails
// instead, and nothing is opened. Files named as ports stay files.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/cups_queue.h"
#include "platform/printer_nodes.h"

namespace {

class DevicesRefused : public platform::PrinterNodes {
 public:
  bool Exists(const std::string& path) override {
    if (!Refused(path)) return PrinterNodes::Exists(path);
    return false;
  }
  int Open(const std::string& path, int flags) override {
    if (!Refused(path)) return PrinterNodes::Open(path, flags);
    return -ENOENT;
  }

 private:
  static bool Refused(const std::string& path) {
    if (path.rfind("/dev/", 0) != 0) return false;
    ADD_FAILURE() << "a test reached the printer device " << path << " without FakePrinterNodes";
    return true;
  }
};

// The machine's CUPS scheduler is out of reach too: a test that asked it
// without FakeCupsQueue (or a scheduler of its own) would print on the
// machine's printers.
class CupsRefused : public platform::CupsQueue {
 public:
  platform::CupsLookup DefaultDestination() override {
    ADD_FAILURE() << "a test asked the machine's CUPS without FakeCupsQueue";
    return {};
  }
  platform::CupsJob PrintPdf(std::string_view, std::string_view) override {
    ADD_FAILURE() << "a test printed on the machine's CUPS without FakeCupsQueue";
    return {};
  }
};

DevicesRefused refused;
CupsRefused cups_refused;
[[maybe_unused]] const bool installed =
    (platform::SetPrinterNodes(&refused), platform::SetCupsQueue(&cups_refused), true);

}  // namespace
