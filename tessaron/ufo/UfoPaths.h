// Names read from a UFO that become paths inside it.
#pragma once

#include <string>

namespace ufo {

// True for a name that may be joined to a folder of the UFO as one path component: not empty,
// not "." or "..", without separators or NUL. Absolute names and climbs out of the UFO are refused.
bool isSafeComponent(const std::string& name);

} // namespace ufo
