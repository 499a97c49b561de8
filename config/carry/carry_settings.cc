// sondrix-carry-settings OLD NEW: copies the settings block of the program
// file OLD into the program file NEW, a rebuild of the same program, so that
// the user's printer settings and database name survive the rebuild.
#include <cstdio>
#include <string>

#include "config/settings.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OLD-PROGRAM NEW-PROGRAM\n", argv[0]);
    return 2;
  }
  if (!config::CarrySettings(argv[1], argv[2])) {
    std::fprintf(stderr, "%s: the settings of %s could not be carried into %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }
  return 0;
}
