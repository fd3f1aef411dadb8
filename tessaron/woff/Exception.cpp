// The WOFF error's report line.
#include "tessaron/woff/Exception.h"

#include "tessaron/support/FileSystem.h"

#include <ostream>

namespace woff {

void Exception::say() const
{
    ts::eLog << "Error while opening WOFF: " << code << std::endl;
}

} // namespace woff
