// Reporting of sfnt errors to the library's error log.
#include "tessaron/sfnt/Exception.h"

#include "tessaron/support/FileSystem.h"

#include <ostream>

namespace ot {

void Exception::say() const
{
    ts::eLog << "Error (OT exception): " << code << std::endl;
}

} // namespace ot
