// Printers in place of the BIOS printer and serial services and the DOS
// character devices:
//
//   port name    number  device written to                     status
//   LPT1-LPT3    0-2     /dev/lpN, else /dev/usb/lpN            LPGETSTATUS
//   COM1, COM2   0-1     /dev/ttyS0, /dev/ttyS1                 TIOCMGET
//   PDF, CUPS    -       none: the label goes out as a PDF (print/)
//   other text   -       a file of that name, created or emptied  none
//
// For a parallel port the device is /dev/lpN when that node exists and has
// hardware behind it, else the USB printer class node /dev/usb/lpN. Serial
// ports are opened without becoming the controlling terminal and with their
// line settings left alone. Nothing here waits on a device without a limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace platform {

struct PrinterPortName {
  enum class Kind { kParallel, kSerial, kPdf, kCups, kFile };
  Kind kind;
  int number;  // 0-based for the parallel and serial ports
};

// "LPT1".."LPT3", "COM1", "COM2", "PDF" and "CUPS" name ports; any other
// text a file.
PrinterPortName ClassifyPrinterPort(std::string_view name);

// Why a port could not be asked or written to.
enum class PortError {
  kNone,
  kNoPort,        // no device node, or no hardware behind it
  kNoPermission,  // the user may not open it (EACCES, EPERM)
  kBusy,          // another program holds it (EBUSY)
  kFailed,        // any other failure
};

struct PortStatus {
  PortError error;
  std::uint8_t status;  // when error is kNone
};

// The BIOS printer status byte of a parallel port (INT 17h, AH = 02h): bit 7
// not busy, 5 out of paper, 4 selected, 3 I/O error; bits 0-2 are 0. A
// parallel driver's status register reads as the BIOS gave it, acknowledge
// and error inverted; a USB printer has no busy bit and is never busy.
PortStatus ParallelPortStatus(int number);
// The BIOS modem status of a serial port (INT 14h, AH = 03h, in AL): bit 5
// data set ready, bit 4 clear to send.
PortStatus SerialPortStatus(int number);

// The status byte the BIOS reported for a parallel driver's status register,
// and for a USB printer class port status.
std::uint8_t BiosStatusOfParallel(int status_register);
std::uint8_t BiosStatusOfUsb(int port_status);

// A device that takes no byte for this long has stopped.
inline constexpr std::chrono::seconds kPrinterStallLimit{10};

// Writes every byte to the device the port name stands for and waits until
// the device has sent them on (within the stall limit). kNone when all went.
PortError SendToPrinter(std::string_view port_name, std::string_view bytes);

}  // namespace platform
