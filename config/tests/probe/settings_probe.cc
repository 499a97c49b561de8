// A program that holds the settings block, for tests that save into a copy
// of a program file and start the copy again.
//
//   settings_probe            prints PrinterSetup as 340 hex digits
//   settings_probe HEX...     for each argument in turn, sets PrinterSetup to
//                             it and saves; exit 0 when every save succeeded
#include <cstdio>
#include <cstring>
#include <string>

#include "config/screens.h"
#include "config/settings.h"

namespace {

bool FromHex(const char* hex, unsigned char* block) {
  if (std::strlen(hex) != 2 * config::PrinterSetupSize) return false;
  for (std::size_t i = 0; i < config::PrinterSetupSize; ++i) {
    unsigned value = 0;
    if (std::sscanf(hex + 2 * i, "%2x", &value) != 1) return false;
    block[i] = static_cast<unsigned char>(value);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  auto* block = reinterpret_cast<unsigned char*>(&config::PrinterSetup);
  if (argc == 1) {
    for (std::size_t i = 0; i < config::PrinterSetupSize; ++i) std::printf("%02x", block[i]);
    std::printf("\n");
    return 0;
  }
  for (int i = 1; i < argc; ++i)
    if (!FromHex(argv[i], block) || !config::SaveSettings()) return 1;
  return 0;
}
