// The platform layer: what the program needs from the machine in place of
// DOS and the BIOS.
#pragma once

#include "platform/dosfile.h"
#include "platform/iofault.h"
#include "platform/memory.h"
