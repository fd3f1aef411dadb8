// The process-wide identifier counter.
#include "tessaron/core/Object.h"

namespace ts {

std::atomic<uint32_t> STATIC_UID{1};

} // namespace ts
