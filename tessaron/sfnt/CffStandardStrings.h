// Standard strings and predefined charsets of the CFF format.
#pragma once

#include <cstdint>

namespace ot {

extern char const* const CFF_STD_STRINGS[391];
extern uint16_t const CFF_ISOADOBE_CHARSET[229];
extern uint16_t const CFF_EXPERT_CHARSET[166];
extern uint16_t const CFF_EXPERT_SUBSET_CHARSET[87];

}  // namespace ot
