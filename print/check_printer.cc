// The printer check before a label goes out, on the BIOS's status answers:
//
//   parallel status byte            serial modem status
//   bit 4 (10h) clear  not ready    bit 5 (20h) clear  data set not ready
//   bit 5 (20h) set    out of paper bit 4 (10h) clear  not clear to send
//   bit 7 (80h) clear  busy
//   bit 3 (08h) set    I/O error
//
// tested in that order; the parallel time-out bit 0 is not looked at. A
// failed serial check gives no reason.
#include "platform/printer.h"
#include "print/label_ports.h"
#include "print/print.h"

namespace print {

std::uint16_t PrinterFault = kNoFault;
std::string PrinterFaultDetail;

namespace {

using platform::PortError;

constexpr int kLastParallelPort = 2;

struct StatusBit {
  std::uint8_t bit;
  bool fails_when_set;
  std::uint16_t fault;
};
constexpr StatusBit kParallelBits[] = {
    {0x10, false, kNotReady},
    {0x20, true, kOutOfPaper},
    {0x80, false, kBusy},
    {0x08, true, kIoError},
};

std::uint16_t FaultOf(PortError error) {
  switch (error) {
    case PortError::kNoPort: return kNoSuchPort;
    case PortError::kNoPermission: return kNoPermission;
    case PortError::kBusy: return kBusy;
    case PortError::kNone:
    case PortError::kFailed: break;
  }
  return kIoError;
}

bool Fail(std::uint16_t fault) {
  PrinterFault = fault;
  return false;
}

// The reason a port gave, if any: it passes only without one.
bool Answer(std::uint16_t fault) {
  PrinterFault = fault;
  return fault == kNoFault;
}

// A port number with no printer leaves the question to the next one.
bool CheckParallel(int number) {
  platform::PortStatus answer = platform::ParallelPortStatus(number);
  while (answer.error == PortError::kNoPort) {
    if (number == kLastParallelPort) return Fail(kNoSuchPort);
    answer = platform::ParallelPortStatus(++number);
  }
  if (answer.error != PortError::kNone) return Fail(FaultOf(answer.error));
  for (const StatusBit& b : kParallelBits) {
    if (((answer.status & b.bit) != 0) == b.fails_when_set) return Fail(b.fault);
  }
  return true;
}

bool CheckSerial(int number) {
  const platform::PortStatus answer = platform::SerialPortStatus(number);
  if (answer.error != PortError::kNone) return Fail(FaultOf(answer.error));
  constexpr std::uint8_t kDataSetReady = 0x20;
  constexpr std::uint8_t kClearToSend = 0x10;
  return (answer.status & kDataSetReady) != 0 && (answer.status & kClearToSend) != 0;
}

// The scheduler's words for a refusal go with the reason.
bool CheckCups() {
  const detail::CupsVerdict verdict = detail::CupsDestinationFault();
  PrinterFaultDetail = verdict.detail;
  return Answer(verdict.fault);
}

}  // namespace

bool CheckPrinter(const config::SettingsBlock& setup) {
  PrinterFault = kNoFault;
  PrinterFaultDetail.clear();
  const platform::PrinterPortName port = platform::ClassifyPrinterPort(setup.PrinterPort.View());
  switch (port.kind) {
    case platform::PrinterPortName::Kind::kParallel: return CheckParallel(port.number);
    case platform::PrinterPortName::Kind::kSerial: return CheckSerial(port.number);
    case platform::PrinterPortName::Kind::kPdf: return Answer(detail::PdfFolderFault());
    case platform::PrinterPortName::Kind::kCups: return CheckCups();
    case platform::PrinterPortName::Kind::kFile: break;
  }
  return true;
}

}  // namespace print
