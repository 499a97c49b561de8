// Configuration: the settings block kept in the program file.
#pragma once

#include "config/settings.h"
