// The EOT error's report line.
#include "tessaron/eot/Exception.h"

#include "tessaron/support/FileSystem.h"

#include <ostream>

namespace eot {

void Exception::say() const
{
    ts::eLog << "Error while creating EOT package: " << int(code);
    if (!message.empty()) ts::eLog << ' ' << message;
    ts::eLog << std::endl;
}

} // namespace eot
