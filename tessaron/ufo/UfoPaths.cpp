/*
 * Refuses empty or dot names and any with a slash, backslash or NUL byte.
 */
#include "tessaron/ufo/UfoPaths.h"

namespace ufo {

bool isSafeComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

} // namespace ufo
