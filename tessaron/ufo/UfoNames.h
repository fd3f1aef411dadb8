// File and folder names of a UFO made from glyph and layer names, by the UFO rule for user names.
#pragma once

#include <set>
#include <string>

namespace ufo {

// The user-name rule: illegal characters and control characters become "_", an upper-case letter
// is followed by "_", a leading "." becomes "_", a reserved device name gets "_" in front, and the
// name is cut so that prefix, name and suffix stay within 255 characters and 255 bytes. A result
// whose lower-case form is in `existing` (lower-case names already given) gets a 15-digit number.
// The lower-case form of the result is added to `existing`.
std::string userNameToFileName(const std::string& name, std::set<std::string>& existing,
                               const std::string& prefix = std::string(), const std::string& suffix = std::string());

// Lower case as the rule compares names: every character with a lower-case mapping.
std::string lowerCaseName(const std::string& utf8);

} // namespace ufo
