#include "platform/printer.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/end_request.h"
#include "platform/printer_nodes.h"

namespace platform {
namespace {

using Kind = PrinterPortName::Kind;
using Clock = std::chrono::steady_clock;

struct NamedPort {
  std::string_view name;
  PrinterPortName port;
};
constexpr std::array<NamedPort, 7> kPorts = {{
    {"LPT1", {Kind::kParallel, 0}},
    {"LPT2", {Kind::kParallel, 1}},
    {"LPT3", {Kind::kParallel, 2}},
    {"COM1", {Kind::kSerial, 0}},
    {"COM2", {Kind::kSerial, 1}},
    {"PDF", {Kind::kPdf, -1}},
    {"CUPS", {Kind::kCups, -1}},
}};

// Devices are opened without waiting: a parallel driver would otherwise
// refuse an open while the printer is off-line, and a serial port would wait
// for its carrier.
constexpr int kDeviceFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY;
constexpr int kFileFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY;

// Status register bits of the parallel driver (linux/lp.h) and of the USB
// printer class port status.
constexpr int kBusyInverted = 0x80;
constexpr int kAckInverted = 0x40;
constexpr int kPaperOut = 0x20;
constexpr int kSelected = 0x10;
constexpr int kNotError = 0x08;

struct OpenedPort {
  int fd;
  PortError error;
  bool usb;
};

PortError ErrorOfDeviceOpen(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO:  // a serial port with no UART behind it
      return PortError::kNoPort;
    case EACCES:
    case EPERM: return PortError::kNoPermission;
    case EBUSY: return PortError::kBusy;
    default: return PortError::kFailed;
  }
}

PortError ErrorOfFileOpen(int error) {
  return error == EACCES || error == EPERM ? PortError::kNoPermission : PortError::kFailed;
}

OpenedPort OpenParallel(int number) {
  PrinterNodes& nodes = CurrentPrinterNodes();
  const std::string n = std::to_string(number);
  const std::array<std::string, 2> paths = {"/dev/lp" + n, "/dev/usb/lp" + n};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!nodes.Exists(paths[i])) continue;
    const int fd = nodes.Open(paths[i], kDeviceFlags);
    if (fd >= 0) return {fd, PortError::kNone, i == 1};
    const PortError error = ErrorOfDeviceOpen(-fd);
    // A parallel node with no port behind it leaves the USB node to try.
    if (error != PortError::kNoPort) return {-1, error, false};
  }
  return {-1, PortError::kNoPort, false};
}

OpenedPort OpenSerial(int number) {
  PrinterNodes& nodes = CurrentPrinterNodes();
  const std::string path = "/dev/ttyS" + std::to_string(number);
  if (!nodes.Exists(path)) return {-1, PortError::kNoPort, false};
  const int fd = nodes.Open(path, kDeviceFlags);
  if (fd < 0) return {-1, ErrorOfDeviceOpen(-fd), false};
  return {fd, PortError::kNone, false};
}

OpenedPort OpenPort(std::string_view name) {
  const PrinterPortName port = ClassifyPrinterPort(name);
  switch (port.kind) {
    case Kind::kParallel: return OpenParallel(port.number);
    case Kind::kSerial: return OpenSerial(port.number);
    case Kind::kPdf:
    case Kind::kCups: return {-1, PortError::kNoPort, false};  // no device stands behind them
    case Kind::kFile: break;
  }
  const int fd = CurrentPrinterNodes().Open(std::string(name), kFileFlags);
  if (fd < 0) return {-1, ErrorOfFileOpen(-fd), false};
  return {fd, PortError::kNone, false};
}

// Waits for the device, unless it has taken nothing since `last_progress`
// for the stall limit, or the program was asked to end: then false.
bool WaitForDevice(PrinterNodes& nodes, int fd, Clock::time_point last_progress) {
  const auto idle = nodes.Now() - last_progress;
  if (idle >= kPrinterStallLimit || EndRequested()) return false;
  nodes.WaitForRoom(fd, std::chrono::ceil<std::chrono::milliseconds>(kPrinterStallLimit - idle));
  return true;
}

// Writes everything, finishing partial writes and restarting after signals.
PortError WriteAll(PrinterNodes& nodes, int fd, std::string_view bytes) {
  auto last_progress = nodes.Now();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = nodes.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      last_progress = nodes.Now();
      continue;
    }
    if (n == -EINTR) continue;
    if (n != 0 && n != -EAGAIN && n != -EWOULDBLOCK) return PortError::kFailed;
    if (!WaitForDevice(nodes, fd, last_progress)) return PortError::kFailed;
  }
  return PortError::kNone;
}

// Waits until the device has sent on what it holds; progress restarts the
// stall limit.
PortError Drain(PrinterNodes& nodes, int fd) {
  auto last_progress = nodes.Now();
  std::size_t unsent = nodes.Unsent(fd);
  while (unsent > 0) {
    if (!WaitForDevice(nodes, fd, last_progress)) return PortError::kFailed;
    const std::size_t now = nodes.Unsent(fd);
    if (now < unsent) last_progress = nodes.Now();
    unsent = now;
  }
  return PortError::kNone;
}

// The BIOS modem status: carrier, ring, data set ready, clear to send.
std::uint8_t BiosModemStatus(int lines) {
  return static_cast<std::uint8_t>(((lines & TIOCM_CAR) ? 0x80 : 0) | ((lines & TIOCM_RNG) ? 0x40 : 0) |
                                   ((lines & TIOCM_DSR) ? 0x20 : 0) | ((lines & TIOCM_CTS) ? 0x10 : 0));
}

// One status question to an opened port, which is closed again; the
// answer as the BIOS gave it.
using StatusQuestion = int (PrinterNodes::*)(int fd, int& value);
PortStatus Ask(const OpenedPort& port, StatusQuestion question, std::uint8_t (*as_bios)(int)) {
  if (port.fd < 0) return {port.error, 0};
  PrinterNodes& nodes = CurrentPrinterNodes();
  int value = 0;
  const int error = (nodes.*question)(port.fd, value);
  nodes.Close(port.fd);
  if (error != 0) return {PortError::kFailed, 0};
  return {PortError::kNone, as_bios(value)};
}

}  // namespace

PrinterPortName ClassifyPrinterPort(std::string_view name) {
  for (const NamedPort& p : kPorts) {
    if (p.name == name) return p.port;
  }
  return {Kind::kFile, -1};
}

std::uint8_t BiosStatusOfParallel(int status_register) {
  return static_cast<std::uint8_t>((status_register ^ (kAckInverted | kNotError)) & 0xF8);
}

std::uint8_t BiosStatusOfUsb(int port_status) {
  return static_cast<std::uint8_t>(kBusyInverted | (port_status & (kPaperOut | kSelected)) |
                                   (~port_status & kNotError));
}

PortStatus ParallelPortStatus(int number) {
  if (number < 0 || number > 2) return {PortError::kNoPort, 0};
  const OpenedPort port = OpenParallel(number);
  return Ask(port, &PrinterNodes::ParallelStatus, port.usb ? BiosStatusOfUsb : BiosStatusOfParallel);
}

PortStatus SerialPortStatus(int number) {
  if (number < 0 || number > 1) return {PortError::kNoPort, 0};
  return Ask(OpenSerial(number), &PrinterNodes::ModemLines, BiosModemStatus);
}

PortError SendToPrinter(std::string_view port_name, std::string_view bytes) {
  const OpenedPort port = OpenPort(port_name);
  if (port.fd < 0) return port.error;
  PrinterNodes& nodes = CurrentPrinterNodes();
  PortError result = WriteAll(nodes, port.fd, bytes);
  if (result == PortError::kNone) result = Drain(nodes, port.fd);
  // What a stopped device still holds is dropped, so that closing it does
  // not wait for it.
  if (result != PortError::kNone) nodes.Discard(port.fd);
  nodes.Close(port.fd);
  return result;
}

}  // namespace platform
