// The words for a store through the tape database that failed.
#pragma once

#include <string>

#include "isam/isam.h"

namespace records {

// The program's own text for the engine's error where it has one (9900 to
// 9906), else the number, " : " and the engine's message for it.
std::string StoreFailureText(const isam::IsamStatusRecord& status);

}  // namespace records
