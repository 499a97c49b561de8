/*
 * Joins prefix and decimal status into one line, then exits without unwinding callers' locals.
 */
#include "records/screen_fail.h"

#include <cstdlib>
#include <string>

#include "ui/textout.h"

namespace records {

void FailScreenInit(const char* prefix, unsigned status) {
  ui::WriteLine(std::string(prefix) + std::to_string(status));
  std::exit(1);
}

}  // namespace records
