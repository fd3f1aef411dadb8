// Type 1 and Mac style names: how a family and style are formed from a font dictionary, metric files
// and a FOND, under each family grouping of the Type 1 import options.
#include "tessaron/t1/T1Names.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"
#include "tessaron/mac/FondData.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Data.h"

namespace io {

namespace {

using Grouping = ts::Options::T1Import::FamilyGrouping;

// Byte length of the first UTF-8 character; 0 for an empty text.
size_t firstCharLength(const std::string& s) {
    if (s.empty()) return 0;
    // The first byte is taken unchecked and continuation bytes extend it: C3 89 gives 2, and a
    // stray continuation byte at the start still gives at least 1.
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Weight and width words are sought in family and full names cut this way, so a word at the very
// start reaches the detector broken: "Black Oak" is searched as "lack Oak".
std::string withoutFirstChar(const std::string& s) { return s.substr(firstCharLength(s)); }

bool hasTwoChars(const std::string& s) { return firstCharLength(s) < s.size(); }

// An empty family gives -1, not the 0 that find would return, so f == 0 in the callers proves both
// that a family exists and that the full name starts with it.
long familyPosition(const std::string& full, const std::string& family) {
    if (family.empty()) return -1;
    const size_t pos = full.find(family);
    return pos == std::string::npos ? -1 : long(pos);
}

// What follows the family name at `pos`, past spaces and hyphens; false when nothing does.
bool restAfter(const std::string& full, size_t pos, size_t familyLength, std::string& rest) {
    // For "Foo Sans - Bold" with the family "Foo Sans", i goes from 8 to 11 and the rest is
    // "Bold".
    size_t i = pos + familyLength;
    while (i < full.size() && (full[i] == ' ' || full[i] == '-')) ++i;
    if (i >= full.size()) return false;
    rest = full.substr(i);
    return true;
}

// The first hyphen decides: "Foo-Bold-Italic" gives "Foo" and "Bold-Italic". A trailing hyphen
// leaves tsn empty, and processWeight then fills it from sln.
void splitPostScriptName(ts::StyleNames& n, const std::string& psName) {
    const size_t hyphen = psName.find('-');
    if (hyphen == std::string::npos) {
        n.tfn = psName;
        n.tsn = "Regular";
    } else {
        n.tfn = psName.substr(0, hyphen);
        n.tsn = psName.substr(hyphen + 1);
    }
}

// Copies ffn, so that must be settled before the call. What the general assignments put into the
// other fields set here is replaced.
void makeSingle(ts::Style& style) {
    ts::StyleNames& n = style.names;
    n.tfn = n.ffn;
    n.tsn = "Regular";
    n.sgn = n.ffn;
    style.flags.bold = false;
    style.flags.italic = false;
    n.sln = "Regular";
}

// The slope word in the style name, or the italic flag's word.
std::string slopeOf(const std::string& tsn, bool italic) {
    unsigned long length = 0;
    int value = 0;
    const long pos = ts::Font::knownSlope(tsn, length, value);
    if (pos >= 0) return tsn.substr(size_t(pos), length);
    return italic ? "Italic" : "Plain";
}

// The FOND values are taken as fractions of the em: with upm 1000 an ascent of 0.75 becomes 750.
// The style's upm must therefore be known by now.
void applyFondRatios(ts::Style& style, const mac::FondData& fond) {
    ts::StyleMetrics& m = style.metrics;
    m.ascender = m.upm * fond.ascent;
    m.descender = m.upm * fond.descent;
    m.lineGap = m.upm * fond.leading;
}

// Without the option the Mac names are copies of ffn and sgn, so the callers run this after the
// grouping has settled those two.
void setMacNames(const ts::Options::T1Import& options, const std::string& fileName, ts::Style& style,
                 const mac::FondData& fond) {
    ts::StyleNames& n = style.names;
    if (options.readMacSpecificNaming) {
        n.mrn = fond.fondName;
        n.msn = fileName;
    } else {
        n.mrn = n.ffn;
        n.msn = n.sgn;
    }
}

void applySlv(ts::Style& style, const ::Target& target) {
    const int slv = target.makeSLV();
    style.flags.italic = (slv & 1) != 0;
    style.flags.bold = (slv & 2) != 0;
}

} // namespace

std::string styleLinkName(bool bold, bool italic) {
    if (bold && italic) return "Bold Italic";
    if (bold) return "Bold";
    if (italic) return "Italic";
    return "Regular";
}

bool ProcessT1NamesWindows(const ts::Options::T1Import& options, ts::Style* style, const t1::T1Data& t1Data,
                           const t1::AFMData* metrics) {
    if (!style) return true;
    const Grouping g = options.familyGrouping;
    ts::StyleNames& n = style->names;

    n.weight = t1Data.weight;
    // Without metrics the flags keep what the style came with, and sln below is built from them.
    if (metrics) {
        style->flags.bold = metrics->bold;
        style->flags.italic = metrics->italic;
    }
    if (g == Grouping::PostScript) {
        n.ffn = t1Data.fontName;
    } else {
        n.ffn = t1Data.fullName;
        if (n.ffn.empty() && metrics) n.ffn = metrics->fullName;
    }
    n.psn = t1Data.fontName;
    n.tfn = t1Data.familyName;
    n.sln = styleLinkName(style->flags.bold, style->flags.italic);
    if (g == Grouping::Single)
        n.sgn = t1Data.fullName;
    else
        n.sgn = metrics ? metrics->menuName : t1Data.familyName;

    const long f = familyPosition(t1Data.fullName, t1Data.familyName);
    std::string rest;
    switch (g) {
    case Grouping::Smart:
        // "Foo Bold" with the family "Foo" gives "Bold". When nothing follows the family, tsn
        // stays as it came in, and processWeight fills it if it is empty.
        if (f == 0) {
            if (restAfter(t1Data.fullName, 0, t1Data.familyName.size(), rest)) n.tsn = rest;
        } else if (t1Data.familyName.empty() && metrics) {
            // The metric file stands in for a font without a family name. If its family is empty
            // too, the whole full name, less leading spaces and hyphens, becomes tsn.
            const std::string& full = metrics->fullName;
            const std::string& family = metrics->familyName;
            if (family.empty() || full.find(family) == 0) {
                if (restAfter(full, 0, family.size(), rest)) n.tsn = rest;
                n.tfn = family;
            }
        }
        break;
    case Grouping::Apple:
        if (f == 0)
            n.tsn = restAfter(t1Data.fullName, 0, t1Data.familyName.size(), rest) ? rest : "Regular";
        else
            n.tsn = n.sln;
        break;
    case Grouping::Classic:
        break;
    // sgn was chosen above, so with metrics the family is their menu name, and tsn becomes one of
    // the four words of styleLinkName.
    case Grouping::Windows:
        n.tfn = n.sgn;
        n.tsn = n.sln;
        break;
    case Grouping::PostScript:
        splitPostScriptName(n, t1Data.fontName);
        break;
    case Grouping::Single:
        makeSingle(*style);
        break;
    }
    n.mrn = n.ffn;
    n.msn = n.sgn;

    if (metrics) {
        metrics->uploadMetrics(style);
        if (!metrics->panose.empty()) n.dict["panose"] = metrics->panose;
    }
    // Taken before processWeight, which may replace tsn and with it the slope word. processWidth
    // comes after processWeight because it searches the tsn left by it.
    n.slope = slopeOf(n.tsn, metrics && metrics->italic);

    n.detectOther(n.tsn);
    processWeight(options, style, t1Data.weight);
    processWidth(options, style, false);

    // The Target is built once weight and width are settled. Single stays out, so the flags
    // cleared by makeSingle and the sgn copied from ffn survive.
    if (g != Grouping::Single) {
        ::Target target(style);
        applySlv(*style, target);
        n.sgn = target.makeSGN(31, false);
    }
    return true;
}

bool ProcessT1NamesMac(const ts::Options::T1Import& options, const std::string& fileName, ts::Style* style,
                       const t1::T1Data& t1Data, const mac::FondData* fond, const t1::AFMData* metrics) {
    if (!fond) return ProcessT1NamesWindows(options, style, t1Data, metrics);
    if (!style) return true;
    const Grouping g = options.familyGrouping;
    ts::StyleNames& n = style->names;

    style->flags.bold = fond->style.bold;
    style->flags.italic = fond->style.italic;
    if (g == Grouping::Classic) {
        n.ffn = fond->fondName;
    } else if (g == Grouping::PostScript) {
        n.ffn = t1Data.fontName;
    } else {
        n.ffn = t1Data.fullName;
        // Each fallback is tried only while ffn is still empty; the last joins the FOND's names,
        // "Foo" and "Bold" giving "Foo Bold".
        if (n.ffn.empty()) n.ffn = t1Data.familyName;
        if (n.ffn.empty() && metrics) n.ffn = metrics->fullName;
        if (n.ffn.empty()) n.ffn = fond->fondName + " " + fond->styleName;
    }
    n.psn = t1Data.fontName;
    n.tfn = t1Data.familyName;
    n.sln = styleLinkName(style->flags.bold, style->flags.italic);
    n.sgn = g == Grouping::Single ? t1Data.fullName : fond->fondName;

    const long f = familyPosition(t1Data.fullName, t1Data.familyName);
    std::string rest;
    auto classic = [&] {
        n.tfn = fond->familyName;
        n.tsn = fond->styleName;
    };
    // Valid only for f == 0, since the rest is measured from position 0 by the length of the
    // family name.
    auto fromFullName = [&] {
        n.tsn = restAfter(t1Data.fullName, 0, t1Data.familyName.size(), rest) ? rest : "Regular";
    };
    switch (g) {
    case Grouping::Smart:
        if (f == 0)
            fromFullName();
        else if (t1Data.familyName.empty())
            classic();
        break;
    case Grouping::Classic:
        classic();
        break;
    case Grouping::Apple:
        if (f == 0)
            fromFullName();
        else
            n.tsn = fond->styleName;
        break;
    // sgn is the FOND name here. tsn is left alone, so an empty one takes sln in processWeight.
    case Grouping::Windows:
        n.tfn = n.sgn;
        break;
    case Grouping::PostScript:
        splitPostScriptName(n, t1Data.fontName);
        break;
    case Grouping::Single:
        makeSingle(*style);
        break;
    }
    setMacNames(options, fileName, *style, *fond);
    applyFondRatios(*style, *fond);
    n.slope = slopeOf(n.tsn, fond->style.italic);

    n.detectOther(n.tsn);
    processWeight(options, style, t1Data.weight);
    processWidth(options, style, false);

    // The flags are recomputed as in the Windows form, but sgn keeps the FOND name.
    if (g != Grouping::Single) applySlv(*style, ::Target(style));
    return true;
}

bool ProcessMacStyle(const ts::Options::T1Import& options, const std::string& fileName, ts::Style* style,
                     const mac::FondData* fond) {
    const Grouping g = options.familyGrouping;
    ts::StyleNames& n = style->names;

    applyFondRatios(*style, *fond);
    style->source.hasFond = true;
    if (g == Grouping::Single) {
        n.sgn = n.tfn;
        n.sln = "Regular";
        style->flags.bold = false;
        style->flags.italic = false;
    } else if (g == Grouping::Classic) {
        // Flags, sgn and sln stay as the earlier read left them.
        n.ffn = fond->fondName;
    } else {
        n.sgn = fond->fondName;
        style->flags.bold = fond->style.bold;
        style->flags.italic = fond->style.italic;
        n.sln = styleLinkName(style->flags.bold, style->flags.italic);
    }
    setMacNames(options, fileName, *style, *fond);
    n.slope = slopeOf(n.tsn, style->flags.italic);
    return true;
}

void processWeight(const ts::Options::T1Import& t1import, ts::Style* style, const std::string& weightWord) {
    if (!style) return;
    ts::StyleNames& n = style->names;
    ts::StyleMetrics& m = style->metrics;

    std::string source;
    // Under Single tsn is just the "Regular" of makeSingle and says nothing about weight, so the
    // full name is searched instead.
    if (!n.tsn.empty() && t1import.familyGrouping != Grouping::Single) {
        source = n.tsn;
    } else {
        n.tsn = n.sln;
        source = n.ffn.empty() ? weightWord : withoutFirstChar(n.ffn);
    }
    const double w1 = n.detectWeight(source);
    const double w2 = n.ffn.empty() ? w1 : n.detectWeight(withoutFirstChar(n.ffn));
    double t = w1;
    // A plain or missing weight in the first source gives way to the full name: 400 and 900 give
    // 900, while 700 and 900 stay at 700.
    if ((w1 == 0 || w1 == 400) && w2 != 0 && w2 != w1) t = w2;

    // A style whose weight is no longer 400 keeps it, whatever the names say.
    if (t != 0 && m.weight == 400 && t != 400) {
        m.weight = t;
        // A tsn that already carries a weight of its own is kept; otherwise it is rebuilt from the
        // style after the new weight is stored.
        const double own = n.detectWeight(n.tsn);
        if (own == 0 || own == 400) {
            n.weight = ts::Font::weightName(unsigned(int(m.weight)));
            n.tsn = ::Target(style).makeTSN(31);
        }
    }
    if (n.tsn.empty()) n.tsn = ::Target(style).makeTSN(31);
    n.weight = ts::Font::weightName(unsigned(int(m.weight)));
}

void processWidth(const ts::Options::T1Import&, ts::Style* style, bool) {
    if (!style) return;
    ts::StyleNames& n = style->names;
    double w = n.detectWidth(n.tsn, false);
    if (w == 0 && hasTwoChars(n.tfn)) w = n.detectWidth(withoutFirstChar(n.tfn), false);
    // Style and family names set the numeric width. A word found just in ffn, searched after this,
    // changes the width name alone.
    if (w != 0) style->metrics.width = w;
    if (w == 0 && hasTwoChars(n.ffn)) w = n.detectWidth(withoutFirstChar(n.ffn), false);
    n.width = w != 0 ? ts::Font::widthName(unsigned(int(w)), false) : std::string("Normal");
}

} // namespace io
