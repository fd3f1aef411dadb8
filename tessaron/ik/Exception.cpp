// The Ikarus error's report line.
#include "tessaron/ik/Exception.h"

#include "tessaron/support/FileSystem.h"

#include <ostream>

namespace ik {

void Exception::say() const { ts::eLog << "Error while opening Ikarus font: " << code << std::endl; }

} // namespace ik
