// Configuration: the settings block kept in the program file, and the two
// screens that change it.
#pragma once

#include "config/screens.h"
#include "config/settings.h"
