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

// The style-link name of a pair of flags: "Bold Italic", "Bold", "Italic" or "Regular".
std::string styleLinkName(bool bold, bool italic);

// The options are the Type 1 import options of the request; the file name is the one the Mac names
// take where the options read them. The request's own forms, which take both from the request, are
// declared with it (tessaron/io/Parser.h).
bool ProcessT1NamesWindows(const ts::Options::T1Import& options, ts::Style* style, const t1::T1Data& t1Data,
                           const t1::AFMData* metrics);
// Without FOND data the same as ProcessT1NamesWindows.
bool ProcessT1NamesMac(const ts::Options::T1Import& options, const std::string& fileName, ts::Style* style,
                       const t1::T1Data& t1Data, const mac::FondData* fond, const t1::AFMData* metrics);
// A FOND applied to a style read before; both must be given.
bool ProcessMacStyle(const ts::Options::T1Import& options, const std::string& fileName, ts::Style* style,
                     const mac::FondData* fond);

void processWeight(const ts::Options::T1Import& t1import, ts::Style* style, const std::string& weightWord);
void processWidth(const ts::Options::T1Import& t1import, ts::Style* style, bool flag);

} // namespace io
