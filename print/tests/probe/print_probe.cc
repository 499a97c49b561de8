// A test-only program that runs "Print label" for the sample tape on fake
// printer device nodes, so that tests can drive its dialogs in a terminal.
//
//   print_probe PORT CHARSET NODE...
//   NODE:  PATH=HEX[,first=HEX][,open=EACCES|EBUSY|ENXIO][,stall]
//
// HEX is the node's status register (or modem lines); "first" is its first
// answer, "stall" a device that takes no byte. After each PrintLabel the
// bytes each node received are written to BASENAME.out in the current folder
// and row 25 reads "returned N opens=O"; 'P' prints again, 'Q' ends.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "print/print.h"
#include "print/tests/probe/sample_tape.h"
#include "tests/quick/quick_program.h"
#include "tests/support/fake_printer.h"
#include "ui/ui.h"

namespace {

int ErrnoNamed(const std::string& name) {
  if (name == "EACCES") return EACCES;
  if (name == "EBUSY") return EBUSY;
  if (name == "ENXIO") return ENXIO;
  std::fprintf(stderr, "unknown errno %s\n", name.c_str());
  std::exit(2);
}

void AddNode(testsupport::FakePrinterNodes& nodes, const std::string& node_text) {
  const std::size_t eq = node_text.find('=');
  testsupport::FakeNode& node = nodes.Node(node_text.substr(0, eq));
  std::vector<std::string> parts;
  for (std::size_t at = eq + 1; at <= node_text.size();) {
    const std::size_t comma = std::min(node_text.find(',', at), node_text.size());
    parts.push_back(node_text.substr(at, comma - at));
    at = comma + 1;
  }
  node.status = std::stoi(parts.at(0), nullptr, 16);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.rfind("first=", 0) == 0) node.first_statuses.push_back(std::stoi(p.substr(6), nullptr, 16));
    if (p.rfind("open=", 0) == 0) node.open_error = ErrnoNamed(p.substr(5));
    if (p == "stall") node.capacity = 0;
  }
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void Report(testsupport::FakePrinterNodes& nodes, const std::vector<std::string>& paths, int round) {
  int opens = 0;
  for (const std::string& path : paths) {
    const testsupport::FakeNode& node = nodes.Node(path);
    opens += node.opens;
    std::ofstream(BaseName(path) + ".out", std::ios::binary) << node.received;
  }
  std::string line = "returned " + std::to_string(round) + " opens=" + std::to_string(opens);
  line.resize(40, ' ');
  ui::WriteAt(1, 25, line, 0x07);
  ui::Refresh();
}

}  // namespace

int main(int argc, char** argv) {
  quick::InstallTestSeams();
  if (argc < 3) return 2;
  config::SettingsBlock setup = config::PrinterSetup;
  setup.PrinterPort.Set(argv[1]);
  const bool charset = std::string(argv[2]) == "1";
  testsupport::FakePrinterNodes nodes;
  std::vector<std::string> paths;
  for (int i = 3; i < argc; ++i) {
    AddNode(nodes, argv[i]);
    paths.push_back(std::string(argv[i]).substr(0, std::string(argv[i]).find('=')));
  }
  if (!ui::StartScreen()) return 3;
  ui::SetTextAttr(0x17);
  ui::ClearWindow();
  const tapedb::TapeRecord tape = printtest::SampleTape();
  for (int round = 1;; ++round) {
    print::PrintLabel(tape, charset, setup);
    Report(nodes, paths, round);
    std::uint16_t key;
    do {
      key = ui::ReadKey();
    } while (ui::key::CharOf(key) != 'P' && ui::key::CharOf(key) != 'Q');
    if (ui::key::CharOf(key) == 'Q') break;
  }
  ui::EndScreen();
  return 0;
}
