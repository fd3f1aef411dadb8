// Glyph names spelled for feature files.
#pragma once

#include <ostream>
#include <string>

namespace otl {

// Where name problems are reported; null while no feature-code output is open.
// One thread at a time, like the glyph-name engine.
extern std::ostream* feaMessages;

// Keywords get a backslash; an ill-formed name is reported and left out unless it starts with a
// letter, "_" or ".". Empty for an identifier without a name.
std::string dumpFeaGlyphName(unsigned id);
void dumpFeaGlyphName(std::ostream& out, unsigned id);

} // namespace otl
