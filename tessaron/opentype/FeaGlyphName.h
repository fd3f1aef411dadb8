// Glyph names spelled for feature files, and the feature-file keywords.
#pragma once

#include "tessaron/opentype/FeaChecker.h"

#include <ostream>
#include <string>

namespace otl {

// The keywords, ended by a null entry.
extern const char* const feaSyntaxKeywords[];

// Exact, case-sensitive membership.
bool isFeaKeyword(const std::string& word);

// A name whose lower-case form is a keyword gets a backslash. An ill-formed name is reported on
// LayoutFea::stdoutput and left out unless it starts with a letter, "_" or ".".
void dumpFeaGlyphName(std::ostream& out, const std::string& name);
std::string dumpFeaGlyphName(const std::string& name);
void dumpFeaGlyphName(std::ostream& out, unsigned id);
std::string dumpFeaGlyphName(unsigned id);

} // namespace otl
