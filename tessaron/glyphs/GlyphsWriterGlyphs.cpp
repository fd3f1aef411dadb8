// Glyphs and layers of a written Glyphs source, also as the glyph files of a package folder.
#include "tessaron/glyphs/GlyphsWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/UfoNames.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace glyphs {

namespace {

long long rounded(double v)
{
    if (!(v == v))
        return 0;
    if (std::fabs(v) >= 9.2e18)
        return v > 0 ? 9200000000000000000LL : -9200000000000000000LL;
    return std::llround(v);
}

// Maps 0..1 to 0..255, so 0.5 gives 127.5 and then 128. NaN and negative values give 0; writeGlyph
// relies on this clamping for its greys.
int channel(double c)
{
    if (!(c >= 0))
        return 0;
    if (c > 1)
        return 255;
    return static_cast<int>(rounded(c * 255));
}

// The most frequent expression; on a tie the first in byte order.
std::string candidate(const std::map<std::string, int>& tally)
{
    std::string best;
    int count = 0;
    // The map runs in byte order and only a strictly larger count replaces the choice, so H and O
    // at 2 each give H. An empty tally gives an empty string.
    for (const auto& e : tally)
        if (e.second > count) {
            best = e.first;
            count = e.second;
        }
    return best;
}

} // namespace

// Takes the side off a group name: "L_A" gives "A". getKerningObject keeps the side in class names
// such as "@MMK_L_A", while the glyph's group key carries the bare name.
std::string GlyphsWriter::stripKerningPrefix(const std::string& name)
{
    if (name.size() >= 2 && (name.compare(0, 2, "L_") == 0 || name.compare(0, 2, "R_") == 0))
        return name.substr(2);
    return name;
}

// Turns a stored metrics expression into its written form. An empty result means it has none here,
// as for a bare number, though "=50" is kept.
std::string GlyphsWriter::getMetricsKey(const std::string& expression) const
{
    if (expression.empty())
        return std::string();
    const bool equals = expression[0] == '=';
    const std::string text = equals ? expression.substr(1) : expression;
    if (ts::_is_number(text))
        return equals ? expression : std::string();
    if (text == "|")
        return "=|";
    if (text.find_first_of(" ()") != std::string::npos)
        return std::string();
    // "n+10" and "=n+10" both become "=n+10". Names inside a formula are not converted, and a name
    // holding a hyphen takes this branch too.
    if (text.find_first_of("+-*/") != std::string::npos)
        return "=" + text;
    // A leading "=" is gone by now, so "=n" and "n" give the same key.
    const std::string converted = ts::Nametable::T.smartName(text, 3);
    if (const ts::Glyph* g = package->font->findNameRelaxed(converted))
        return g->name;
    return converted;
}

// Writes one glyph dictionary into the open document or, with a package folder set, into a file of
// its own. In the second case stream and the nesting lists are switched to the file for the
// duration, so the same writing methods serve both.
void GlyphsWriter::writeGlyph(ts::Glyph* glyph)
{
    if (!glyph)
        return;
    std::ofstream file;
    const bool own = !packagePath.empty();
    if (own) {
        const std::string fileName = ufo::userNameToFileName(glyph->name, fileNames_, "", ".glyph");
        const std::string path = packagePath + "/glyphs/" + fileName;
        file.open(path, std::ios::binary | std::ios::trunc);
        // Tested before stream and the nesting lists are touched, so this early return leaves the
        // document's state as it was.
        if (!file) {
            fail("the glyph file " + path + " could not be created");
            return;
        }
        savedStream = stream;
        stream = &file;
        // The file holds this one dictionary: no list or dictionary of the document is open in it.
        savedCounters_.swap(listCounters);
        savedContainers_.swap(containers);
        *stream << '{';
        containers.push_back(true);
    } else {
        checkComma(true);
        *stream << '{';
        containers.push_back(true);
    }

    // Mark colour.
    static const std::pair<int, int> indexes[] = {{12, 0},  {34, 1},  {36, 2},  {60, 3},   {89, 4},   {120, 5},
                                                  {197, 6}, {238, 7}, {271, 8}, {328, 9}, {1200, 10}, {1100, 11}};
    // A mark of 0 writes no colour. One listed in the table becomes its index, so 120 gives 5;
    // others are written as four channel values.
    if (glyph->mark != 0) {
        int index = -1;
        for (const auto& i : indexes)
            if (i.first == glyph->mark)
                index = i.second;
        if (index >= 0) {
            writeArg("color", std::to_string(index), false, false);
        } else {
            ts::Color c;
            // Greys are offset by 1000: 1128 gives 128/255 and so channel value 128, while 361 to
            // 999 come out negative and are clamped to 0.
            if (glyph->mark >= 361) {
                const double grey = (static_cast<double>(glyph->mark) - 1000) / 255;
                c = ts::Color(grey, grey, grey, 1);
            } else {
                c.setHue((static_cast<double>(glyph->mark) - 1) / 359, 1, 0.8, 1);
            }
            char buf[64];
            std::snprintf(buf, sizeof buf, "(%i, %i, %i, %i)", channel(c.r), channel(c.g), channel(c.b), 255);
            *stream << "\ncolor = " << buf << ';';
        }
    }
    const auto noExport = glyph->flags.find("no_export");
    if (noExport != glyph->flags.end() && noExport->second)
        writeArg("export", "0", false, false);
    writeArg("glyphname", prepare_glyph_name(glyph->name), false, true);

    std::set<std::string> parts;
    const ts::TessaronData* data = glyph->tsData();
    if (data && !data->layers.empty()) {
        std::map<std::string, int> lefts, rights, widths;
        for (const ts::Layer& l : data->layers) {
            if (l.service || l.name.compare(0, 4, "mask") == 0)
                continue;
            if (!l.metricsLeft.empty())
                ++lefts[l.metricsLeft];
            if (!l.metricsRight.empty())
                ++rights[l.metricsRight];
            if (!l.metricsWidth.empty())
                ++widths[l.metricsWidth];
        }
        const bool leftChosen = !lefts.empty(), rightChosen = !rights.empty();
        // With both sides keyed the width follows from them, so the glyph gets no width key.
        const bool widthChosen = !widths.empty() && !(leftChosen && rightChosen);
        const std::string left = leftChosen ? candidate(lefts) : std::string();
        const std::string right = rightChosen ? candidate(rights) : std::string();
        const std::string width = widthChosen ? candidate(widths) : std::string();
        if (leftChosen)
            writeArg("leftMetricsKey", getMetricsKey(left), false, true);
        if (rightChosen)
            writeArg("rightMetricsKey", getMetricsKey(right), false, true);
        if (widthChosen)
            writeArg("widthMetricsKey", getMetricsKey(width), false, true);
        // A bit is set only when layers disagree. With left keys H, H and O the glyph gets H, bit
        // 1 is set, and writeLayer adds a key just to the O layer.
        const unsigned bits = (lefts.size() >= 2 ? 1u : 0u) | (rights.size() >= 2 ? 2u : 0u) |
                              (widths.size() >= 2 ? 4u : 0u);
        listIn("layers", true);
        // The plain "mask" layer serves one layer only. The first to take it sets maskTaken, so
        // layer order decides which.
        bool maskTaken = false;
        for (const ts::Layer& l : data->layers)
            if (writeLayer(l, glyph, maskTaken, bits, parts, left, right, width))
                maskTaken = true;
        listOut(true);
        if (!parts.empty()) {
            listIn("partsSettings", true);
            for (const std::string& p : parts) {
                dictInName(std::string());
                writeArg("bottomValue", "0", false, false);
                writeArg("name", ts::capitalize_words(p), false, true);
                writeArg("topValue", "1000", false, false);
                dictOut(false, true);
            }
            listOut(true);
        }
    }
    // The sides cross over: leftKerningGroup belongs to the glyph's left edge, which counts when
    // the glyph is second in a pair. An id of 0 means no group.
    if (glyph->kerningRight != 0)
        writeArg("leftKerningGroup", stripKerningPrefix(otl::_names.name(glyph->kerningRight)), false, true);
    if (glyph->kerningLeft != 0)
        writeArg("rightKerningGroup", stripKerningPrefix(otl::_names.name(glyph->kerningLeft)), false, true);
    if (versionThree) {
        std::vector<std::string> tags;
        for (const auto& t : glyph->tags)
            if (t.second.empty() && t.first != "noexport")
                tags.push_back(t.first);
        if (!tags.empty()) {
            *stream << "\ntags = (";
            for (size_t i = 0; i < tags.size(); ++i) {
                if (i)
                    *stream << ',';
                writeString(tags[i], true);
            }
            *stream << ");";
        }
    }
    if (!glyph->unicodes.empty()) {
        // The older form joins hexadecimal codes, so 65 and 913 give 0041,0391. The other form
        // writes decimals: 65 alone, or (65,913).
        if (legacyKeys) {
            std::string text;
            for (unsigned u : glyph->unicodes) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04X", u);
                text += (text.empty() ? "" : ",") + std::string(buf);
            }
            writeArg("unicode", text, false, false);
        } else if (glyph->unicodes.size() == 1) {
            writeArg("unicode", std::to_string(glyph->unicodes[0]), false, false);
        } else {
            *stream << "\nunicode = (";
            for (size_t i = 0; i < glyph->unicodes.size(); ++i)
                *stream << (i ? "," : "") << glyph->unicodes[i];
            *stream << ");";
        }
    }
    if (own) {
        *stream << "\n}\n";
        // Output is buffered, so good() can report a failed write only after the flush. Even then
        // the restoring below must run, for the glyphs that follow.
        file.flush();
        if (!file.good())
            fail("the glyph file of " + glyph->name + " could not be written in full");
        file.close();
        stream = savedStream;
        savedStream = nullptr;
        // Swapping back drops the file's own nesting, including the dictionary closed by hand
        // above. The saved lists are then cleared because the next glyph file swaps them in as its
        // empty state.
        listCounters.swap(savedCounters_);
        containers.swap(savedContainers_);
        savedCounters_.clear();
        savedContainers_.clear();
    } else {
        dictOut(false, true);
    }
}

// Writes one layer with its background and returns true when it used the plain "mask" layer. Mask
// layers get no dictionary of their own.
bool GlyphsWriter::writeLayer(const ts::Layer& layer, ts::Glyph* glyph, bool maskTaken, unsigned keyBits,
                              std::set<std::string>& parts, const std::string& leftKey, const std::string& rightKey,
                              const std::string& widthKey)
{
    if (!glyph || layer.name.compare(0, 4, "mask") == 0)
        return false;
    dictInName(std::string());
    if (!layer.anchors.empty()) {
        listIn("anchors", true);
        for (const ts::Anchor& a : layer.anchors) {
            dictInName(std::string());
            writeArg("name", a.name, false, true);
            char buf[64];
            std::snprintf(buf, sizeof buf, "{%lld, %lld}", rounded(a.x.value), rounded(a.y.value));
            writeArg("position", buf, false, true);
            dictOut(false, true);
        }
        listOut(true);
    }
    // A shape that is not solid black marks the layer as coloured.
    bool colorFlag = false;
    if (versionThree) {
        auto black = [](const ts::Color& c) {
            return std::fabs(c.r) <= 0.00001 && std::fabs(c.g) <= 0.00001 && std::fabs(c.b) <= 0.00001 &&
                   std::fabs(c.a - 1) <= 0.00001;
        };
        for (const ts::Shape& s : layer.shapes) {
            const bool plainFill = s.body.kind == ts::Brush::Solid && black(s.body.solid);
            const bool plainPen = s.pen.isEmptyPen() || (s.pen.kind == ts::Brush::Solid && black(s.pen.solid));
            if (!plainFill || !plainPen)
                colorFlag = true;
        }
        if (colorFlag) {
            dictInName("attr");
            writeArg("color", "1", false, false);
            dictOut(false, true);
        }
    }
    const ts::TessaronData* data = glyph->tsData();
    bool tookMask = false;
    // A mask named after the layer, such as "mask.Bold" for "Bold", comes first and leaves the
    // plain one free for another layer.
    const ts::Layer* background = data ? data->findLayer("mask." + layer.name, true) : nullptr;
    if (!background && !maskTaken && data) {
        background = data->findLayer("mask", true);
        tookMask = background != nullptr;
    }
    if (background) {
        dictInName("background");
        if (legacyKeys) {
            writeComponents(*background);
            writePaths(*background);
        } else {
            writeShapes(*background, colorFlag);
        }
        dictOut(false, true);
    }
    if (legacyKeys)
        writeComponents(layer);
    writeGuides(layer);
    writeHints(layer);
    // For a master layer this is the entry that writeFontMasters gives as the master's id, which
    // ties the two together. It must exist by now, since operator[] would add an empty id.
    writeArg("layerId", layerIds[layer.name], false, true);
    if ((keyBits & 1) && !layer.metricsLeft.empty() && (leftKey.empty() || layer.metricsLeft != leftKey))
        writeArg("leftMetricsKey", getMetricsKey(layer.metricsLeft), false, true);
    if ((keyBits & 2) && !layer.metricsRight.empty() && (rightKey.empty() || layer.metricsRight != rightKey))
        writeArg("rightMetricsKey", getMetricsKey(layer.metricsRight), false, true);
    // widthKey is empty when the glyph has keys for both sides; a layer that lacks one of them can
    // still write its own width key.
    if ((keyBits & 4) && !layer.metricsWidth.empty() && (widthKey.empty() || layer.metricsWidth != widthKey) &&
        !(!layer.metricsLeft.empty() && !layer.metricsRight.empty()))
        writeArg("widthMetricsKey", getMetricsKey(layer.metricsWidth), false, true);
    // A layer named after a master needs no name. For others the part before the first dot is
    // tried as a layer of this glyph: "Bold.alt.2" is tied to "Bold" and named "alt.2". Without a
    // match the full name stays.
    if (!masterNames.count(layer.name)) {
        std::string name = layer.name;
        const size_t dot = name.find('.');
        if (dot != std::string::npos && dot > 0 && data && data->findLayer(name.substr(0, dot), true)) {
            writeArg("associatedMasterId", layerIds[name.substr(0, dot)], false, true);
            name = name.substr(dot + 1);
        }
        writeArg("name", name, false, true);
    }
    if (legacyKeys)
        writePaths(layer);
    else
        writeShapes(layer, colorFlag);
    const double width = layer.hasAdvanceWidth ? layer.advanceWidth : glyph->advanceWidth;
    writeArg("width", std::to_string(rounded(width)), false, false);
    dictOut(false, true);
    (void)parts;
    return tookMask;
}

} // namespace glyphs
