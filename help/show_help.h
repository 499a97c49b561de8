// Inside help: the help request run on any table of topics, so that the
// window can be tried with topics of a test's own.
#pragma once

#include <cstdint>
#include <span>

#include "help/help_topics.h"

namespace help {

// ShowHelp on these topics.
void RunHelp(std::span<const HelpTopic> topics, std::uint8_t kind, std::uint16_t help_index);

}  // namespace help
