// Metrics data of a Type 1 font: collected from a package, uploaded into a style, written out.
#include "tessaron/t1/AFMData.h"

#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Kern.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/t1/Rounding.h"

namespace t1 {

namespace {

using ps::endsWithNoCase;
using ps::roundInt;

// Holds a font's metrics, names, glyph records and kerning pairs in units of 1000 per em, and
// moves them between a package, a style and metrics files. The constructor collects and scales
// everything from the package's style and font, while uploadMetrics goes the other way, scaling
// back to the style's units. Reading and writing of files is handed to a short-lived AFMProcess
// working on the same AFMData. The encoding map is borrowed from the style, so the style must
// outlive its use here.
int stdStem(std::vector<ts::Stem> const& stems, char const* suffix)
{
    std::vector<double> widths;
    ts::FontHinting::getStems(widths, stems);
    if (widths.empty()) return 0;
    // The first stem whose name ends in the suffix, ignoring case, wins; without one the first
    // collected width is used.
    for (ts::Stem const& s : stems)
        if (endsWithNoCase(s.name, suffix)) return roundInt(s.value);
    return roundInt(widths.front());
}

// Kerning is limited to what a kern table of one subtable can hold.
constexpr size_t kPairLimit = 10920;

}  // namespace

// The map is in code order, so a name listed twice gives its lowest code. No map, an empty name or
// no match gives -1, which MetricsRecord treats as having no code.
int encodingCode(std::string const& name, std::map<int, std::string> const* map)
{
    if (!map || name.empty()) return -1;
    for (auto const& [code, n] : *map)
        if (n == name) return code;
    return -1;
}

// Records with a code come before those without: 65, -1, 32 sort as 32, 65, -1. Two records
// without a code compare as equivalent, whatever their names.
bool MetricsRecord::operator<(MetricsRecord const& o) const
{
    if (code >= 0 && o.code < 0) return true;
    if (code < 0) return false;
    if (code != o.code) return code < o.code;
    return name < o.name;
}

// Strings, glyph records and kerning pairs are not touched, so calling this on a filled object
// does not empty it.
void AFMData::init()
{
    underlinePosition = -100;
    underlineThickness = 50;
    capsHeight = 700;
    xHeight = 500;
    windowsAscent = 900;
    descender = -200;
    ascender = 700;
    lineGap = 0;
    windowsCharSet = 0;
    appleFondId = 0;
    encoding = nullptr;
    defaultChar = 0;
    weightClass = 400;
    stdHW = stdVW = 0;
    italicAngle = 0;
    monospaced = serif = bold = italic = false;
    encodingType = 0;
}

AFMData::AFMData(ts::Package* package, ts::Options::OptionsExport* options)
{
    (void)options;
    if (!package || !package->style || !package->font) return;
    ts::Style* style = package->style;
    ts::Font* font = package->font;
    // A missing or negative em size counts as 1000. With 2048 units per em, an advance of 1024
    // becomes 500.
    double const upm = style->metrics.upm > 0 ? style->metrics.upm : 1000;
    double const s = 1000 / upm;
    // Rescaling works on a copy, so the style keeps its own units.
    ts::StyleMetrics m = style->metrics;
    m.setUPM(1000);
    // The position is moved down by half the thickness: -75 with thickness 50 becomes -100.
    // uploadMetrics adds the half back.
    underlinePosition = roundInt(m.underlinePosition - m.underlineThickness / 2);
    underlineThickness = roundInt(m.underlineThickness);
    capsHeight = roundInt(m.capsHeight);
    xHeight = roundInt(m.xHeight);
    windowsAscent = roundInt(m.safeTop);
    descender = roundInt(m.descender);
    ascender = roundInt(m.ascender);
    italicAngle = style->metrics.italicAngle;
    weightClass = static_cast<int>(m.weight);
    monospaced = style->flags.monospaced;
    bold = style->flags.bold;
    italic = style->flags.italic;
    encoding = &style->coding.encoding;
    encodingType = style->coding.encodingType;
    ts::StyleNames const& n = style->names;
    panose = n.getName("panose");
    menuName = n.sgn;
    weight = n.weight;
    fullName = n.ffn;
    familyName = n.tfn;
    version = n.version;
    fontName = n.psn;
    if (!n.getName("copyright").empty()) notice = n.getName("copyright");
    if (!n.getName("trademark").empty()) copyright = n.getName("trademark");
    stdHW = stdStem(font->hinting.t1stemsH, "hstem");
    stdVW = stdStem(font->hinting.t1stemsV, "vstem");

    boundingBox = ts::Rect();
    ts::GlyphsR view(&font->glyphs);
    ts::Matrix scale(s, 0, 0, s, 0, 0);
    std::unordered_map<unsigned, std::string> names;
    for (ts::Glyph* g : font->glyphs) {
        if (!g) continue;
        // When two glyphs share a name ID, the first name stays. The kerning pairs below are
        // turned into names through this map.
        names.emplace(g->nameID, g->name);
        MetricsRecord r;
        r.name = g->name;
        // Only encoding type 2 uses the style's own map; other types take their codes from the PFM
        // table.
        r.code = encodingType == 2 ? encodingCode(g->name, encoding) : ts::EncodingPFM::T.code(g->name);
        r.bbox = g->boundingBox(view, scale, true, false, false);
        // Empty boxes, such as that of a space, are kept out of the union, and the first real box
        // replaces the empty start value instead of being joined to it.
        if (!r.bbox.isEmpty()) {
            if (boundingBox.isEmpty())
                boundingBox = r.bbox;
            else
                boundingBox |= r.bbox;
        }
        r.width = g->layerAdvanceWidth("") * s;
        // Adding at the front leaves the records in reverse glyph order.
        records.push_front(r);
    }

    std::vector<ts::KerningIDPair> glyphPairs;
    font->kerning.getGlyphPairs(glyphPairs);
    // A font whose kerning lives only in its "kern" feature exports that feature's pairs.
    ts::Kerning fromFeature;
    if (glyphPairs.empty() && font->hasFea() && font->getLayoutFeaConst() &&
        font->getLayoutFeaConst()->loadKerningFromKernFeature(fromFeature, nullptr))
        fromFeature.getGlyphPairs(glyphPairs);
    // The export options carry no pair limit of their own yet: the kern table's limit, with the
    // pairs between character glyphs preferred.
    ot::tKern::cutTooLongTable(glyphPairs, int(kPairLimit), font, true);
    for (ts::KerningIDPair const& p : glyphPairs) {
        auto l = names.find(p.left);
        auto r = names.find(p.right);
        // A pair with a side that matches no glyph in the font is dropped.
        if (l == names.end() || r == names.end()) continue;
        pairs.emplace_back(l->second, r->second, p.value * s);
    }
}

// Changes only the pairs; glyph widths and the other metrics keep their scale.
void AFMData::scaleKerning(double factor)
{
    for (ts::Pair& p : pairs) {
        p.value *= factor;
        for (double& v : p.values) v *= factor;
    }
}

void AFMData::uploadMetrics(ts::Style* style) const
{
    if (!style) return;
    ts::StyleMetrics& m = style->metrics;
    double const c = m.upm / 1000;
    ts::StyleMetrics d;
    d.init(m.upm);
    // Only a field still equal to the default for this em size is replaced, so values already set
    // in the style survive.
    auto put = [](double& value, double fallback, double v) {
        if (value == fallback) value = v;
    };
    put(m.ascender, d.ascender, ascender * c);
    put(m.descender, d.descender, descender * c);
    // Without a line gap, one is chosen that brings the line height to 1200: ascender 700 and
    // descender -200 give 300. Taller fonts get 0 rather than a negative gap.
    int const gap = lineGap != 0 ? lineGap : std::max(0, descender - ascender + 1200);
    put(m.lineGap, d.lineGap, gap * c);
    put(m.capsHeight, d.capsHeight, capsHeight * c);
    put(m.xHeight, d.xHeight, xHeight * c);
    put(m.underlineThickness, d.underlineThickness, underlineThickness * c);
    put(m.underlinePosition, d.underlinePosition, (underlinePosition + underlineThickness / 2) * c);
    // Unlike the fields above, the weight is replaced even if the style has set one.
    m.weight = weightClass;
}

// Null streams are skipped, so a caller can ask for one format alone.
bool AFMData::write(std::ostream* afm, std::ostream* pfm, std::ostream* inf)
{
    AFMProcess p(*this, nullptr, nullptr);
    if (afm) p.writeAFM(afm);
    if (pfm) p.writePFM(pfm);
    if (inf) p.writeINF(*inf);
    return true;
}

void AFMData::dump(std::ostream& out) const
{
    out << "uniqueID: " << uniqueID << "\n";
    out << "notice: " << notice << "\n";
    out << "fontName: " << fontName << "\n";
    out << "fullName: " << fullName << "\n";
    out << "familyName: " << familyName << "\n";
    out << "weight: " << weight << "\n";
    out << "version: " << version << "\n";
    // The box is rounded outwards so that it still encloses the glyphs: a left edge of -10.2
    // prints as -11 and a right edge of 500.1 as 501. An empty box prints nothing.
    if (!boundingBox.isEmpty())
        out << "boundingBox: " << std::floor(boundingBox.left) << ", " << std::floor(boundingBox.bottom) << ", "
            << std::ceil(boundingBox.right) << ", " << std::ceil(boundingBox.top) << "\n";
    out << "italicAngle: " << italicAngle << "\n";
    if (monospaced) out << "monospaced\n";
    out << "underlinePosition: " << underlinePosition << "\n";
    out << "underlineThickness: " << underlineThickness << "\n";
    out << "capsHeight: " << capsHeight << "\n";
    out << "xHeight: " << xHeight << "\n";
    out << "descender: " << descender << "\n";
    out << "ascender : " << ascender << "\n";
    for (ts::Pair const& p : pairs) out << "pair: " << p.first << ", " << p.second << " = " << p.value << "\n";
    out << "encodingType: " << encodingType << "\n";
    out.flush();
}

// The process object works on the caller's `data` and lives only for this call; the result is
// passed on as it is.
bool Parser::loadAFM(std::istream* in, AFMData& data)
{
    AFMProcess p(data, in, nullptr);
    return p.loadAFM();
}

bool Parser::loadPFM(std::istream* in, AFMData& data)
{
    AFMProcess p(data, in, nullptr);
    return p.loadPFM();
}

bool Parser::loadINF(std::istream* in, AFMData& data)
{
    AFMProcess p(data, in, nullptr);
    return p.loadINF();
}

}  // namespace t1
