// Fixed lines of PostScript text in Type 1 font programs.
#pragma once

#include <vector>

namespace t1 {

extern std::vector<char const*> const t1TrailerLines;
extern char const* const t1ZeroLine;
extern std::vector<char const*> const t1OtherSubrsComments;
extern std::vector<char const*> const t1OtherSubrsHintReplacement;

}  // namespace t1
