#include "tests/support/program_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "config/settings.h"

namespace testsupport {
namespace {

constexpr char kCopyName[] = "sondrix";

std::string BlockBytes(const config::SettingsBlock& block) {
  return std::string(reinterpret_cast<const char*>(&block), config::PrinterSetupSize);
}

// The program's bytes with its settings block naming `port`.
std::string WithPort(const std::string& binary, const std::string& port) {
  std::string program = ReadWholeFile(binary);
  const std::string fresh = BlockBytes(config::NewProgramFileSettings);
  const std::size_t at = program.find(fresh);
  if (at == std::string::npos) throw std::runtime_error("no settings block in " + binary);
  if (program.find(fresh, at + 1) != std::string::npos) throw std::runtime_error("two settings blocks in " + binary);
  config::SettingsBlock block = config::NewProgramFileSettings;
  block.PrinterPort.Set(port);
  program.replace(at, config::PrinterSetupSize, BlockBytes(block));
  return program;
}

}  // namespace

std::string QuickSondrixBinary() {
  const std::string bin = SONDRIX_QUICK_PATH;
  if (access(bin.c_str(), X_OK) != 0)
    throw std::runtime_error("the test build " + bin + " is not an executable file: " + strerror(errno));
  return bin;
}

std::string BinaryOf(Build build) { return build == Build::kQuick ? QuickSondrixBinary() : SondrixBinary(); }

ProgramSession::ProgramSession(const ScratchDir& dir, Build build) : dir_(dir), build_(build) {}

std::string ProgramSession::Program() const { return dir_.File(kCopyName); }

std::string ProgramSession::Install(const std::string& port) {
  if (port.empty()) return dir_.CopyIn(BinaryOf(build_), kCopyName);
  return dir_.Write(kCopyName, WithPort(BinaryOf(build_), port), 0755);
}

void ProgramSession::Start(Options options) {
  if (!dir_.Exists(kCopyName)) Install();
  term_.reset();
  if (options.cwd.empty()) options.Cwd(dir_.Path());
  term_.emplace(std::move(options));
  T().Start({Program()});
}

::testing::AssertionResult ProgramSession::PassTitleScreen() {
  if (!T().WaitForText("Press any key to continue.") || !T().WaitForQuiet()) {
    return ::testing::AssertionFailure() << "the title screen did not show\n" << T().Dump();
  }
  T().Char(' ');
  return AtMenu();
}

::testing::AssertionResult ProgramSession::AtMenu() {
  if (!T().WaitFor([&] { return T().Contains("Sondrix 3.0") && T().Contains("Quit program"); })) {
    return ::testing::AssertionFailure() << "the main menu did not show\n" << T().Dump();
  }
  if (!T().WaitForQuiet()) return ::testing::AssertionFailure() << "the screen did not settle\n" << T().Dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramSession::StartAtMenu(Options options) {
  Start(std::move(options));
  return PassTitleScreen();
}

::testing::AssertionResult ProgramSession::Quit() {
  T().Char('Q');
  const auto code = T().WaitExit();
  if (!code) return ::testing::AssertionFailure() << "the program did not end\n" << T().Dump();
  if (*code != 0) return ::testing::AssertionFailure() << "the program ended with " << *code << "\n" << T().Dump();
  return ::testing::AssertionSuccess();
}

std::string ProgramSession::NormalTerminalText() {
  const std::string output = T().Output();
  const std::string leave = "\033[?1049l";
  const auto at = output.rfind(leave);
  if (at == std::string::npos) return "(the screen was not left)";
  std::string text;
  for (std::size_t i = at + leave.size(); i < output.size(); ++i) {
    if (output[i] == '\r') {
      continue;
    } else if (output[i] != '\033') {
      text += output[i];
    } else if (i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && (output[i] < 0x40 || output[i] > 0x7E)) ++i;
    } else {
      ++i;
    }
  }
  return text;
}

}  // namespace testsupport
