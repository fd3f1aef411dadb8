// File-system helpers of the font-data library and its error stream.
#include "tessaron/support/FileSystem.h"

#include <iostream>

namespace ts {

std::ostream& eLog = std::cerr;

} // namespace ts
