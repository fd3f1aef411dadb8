// Names, flags and the few metrics of a style read from a Type 1 font, its companion metric files
// and, for fonts from Mac resource files, its FOND resource.
#pragma once

#include "tessaron/core/Options.h"

#include <string>

namespace ts {
class Style;
}
namespace t1 {
struct T1Data;
struct AFMData;
} // namespace t1
namespace mac {
struct FondData;
}

namespace io {

class Parser;

// The style-link name of a pair of flags: "Bold Italic", "Bold", "Italic" or "Regular".
std::string styleLinkName(bool bold, bool italic);

bool ProcessT1NamesWindows(Parser& request, ts::Style* style, const t1::T1Data& t1Data, const t1::AFMData* metrics);
// Without FOND data the same as ProcessT1NamesWindows.
bool ProcessT1NamesMac(Parser& request, ts::Style* style, const t1::T1Data& t1Data, const mac::FondData* fond,
                       const t1::AFMData* metrics);
// A FOND applied to a style read before; throws io::Exception NoFondData or NoStyle.
bool ProcessMacStyle(Parser& request, ts::Style* style, const mac::FondData* fond);

void processWeight(const ts::Options::T1Import& t1import, ts::Style* style, const std::string& weightWord);
void processWidth(const ts::Options::T1Import& t1import, ts::Style* style, bool flag);

} // namespace io
