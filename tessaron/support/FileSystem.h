// File-system helpers of the font-data library and its error stream.
#pragma once

#include <ostream>

namespace ts {

// The library's error stream: the process's standard error. Every diagnostic ends with std::endl.
extern std::ostream& eLog;

} // namespace ts
