// The out-of-line destructor anchors the event table of every receiver in this library.
#include "tessaron/geometry/Transfer.h"

namespace ts {

Transfer::~Transfer() = default;

} // namespace ts
