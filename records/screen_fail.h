// The end of the program when a screen's toolkit object cannot be made:
// one line of plain text with the toolkit's status, then exit code 1.
#pragma once

#include "ui/textout.h"

namespace records {

using ui::FailScreenInit;

}  // namespace records
