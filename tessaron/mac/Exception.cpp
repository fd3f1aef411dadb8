// The Mac font error's report line.
#include "tessaron/mac/Exception.h"

#include "tessaron/support/FileSystem.h"

#include <ostream>

namespace mac {

void Exception::say() const
{
    ts::eLog << "Error while opening Mac font: " << code << std::endl;
}

} // namespace mac
