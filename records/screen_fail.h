// The end of the program when a screen's toolkit object cannot be made.
#pragma once

namespace records {

// Writes the prefix and the toolkit's status as one line of plain text and
// ends the program with exit code 1.
[[noreturn]] void FailScreenInit(const char* prefix, unsigned status);

}  // namespace records
