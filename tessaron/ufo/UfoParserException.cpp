/*
 * Logs a UFO error as one line: the code, then the place in brackets if known.
 */
#include "tessaron/ufo/UfoParserException.h"

#include "tessaron/support/FileSystem.h"

#include <ostream>

namespace ufo {

void UfoParserException::say() const
{
    ts::eLog << "Error while opening UFO: " << code;
    if (!where.empty())
        ts::eLog << " (" << where << ")";
    ts::eLog << std::endl;
}

} // namespace ufo
