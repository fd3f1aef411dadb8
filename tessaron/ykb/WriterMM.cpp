// The multiple-master section of a one-master file, and the class-kerning step that turns the
// font's kerning groups into class definitions and key-glyph pairs.
#include "tessaron/ykb/YkbWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/opentype/KerningSplit.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/KerningConvertor.h"
#include "tessaron/ykb/PackedIn.h"
#include "tessaron/ykb/Records.h"

#include <cstring>

namespace ykb {

namespace {

// Stores v low byte first whatever the host's byte order, so 300 (0x12C) becomes 2C 01 00 00. It
// overwrites bytes in place and never grows the vector: out must already hold at + 4 bytes.
void le32(std::vector<unsigned char>& out, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k) out[at + size_t(k)] = static_cast<unsigned char>(uint32_t(v) >> (8 * k));
}

void le64(std::vector<unsigned char>& out, size_t at, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int k = 0; k < 8; ++k) out[at + size_t(k)] = static_cast<unsigned char>(bits >> (8 * k));
}

// Fills at most slots four-byte cells from at onwards. Values past the last slot are dropped,
// cells without a value keep what the buffer held, and fractions are cut toward zero.
void pairs(std::vector<unsigned char>& out, size_t at, std::vector<double> const& values, size_t slots)
{
    for (size_t i = 0; i < values.size() && i < slots; ++i) le32(out, at + 4 * i, int32_t(values[i]));
}

// A key that the dictionary lacks yields 0, so the caller needs no check of its own.
int metricValue(std::map<std::string, double> const& d, char const* key)
{
    auto it = d.find(key);
    return it == d.end() ? 0 : int(it->second);
}

// Members in the given order (a kerning group's ascending by identifier), the key glyph marked
// with an apostrophe.
template <class Ids> std::string classContent(ts::GlyphGroup const& g, Ids const& ids)
{
    unsigned const key = g.getMainGlyphID();
    std::string out;
    for (unsigned id : ids) {
        if (!out.empty()) out += ' ';
        out += otl::_names.name(id);
        // With ids for A and Aacute and A as the key glyph, the result is "A' Aacute". If the key
        // is not among the ids, no name gets the apostrophe.
        if (id == key) out += '\'';
    }
    return out;
}

} // namespace

// Builds one fixed 400-byte block between a begin and an end tag. Each value has a set offset, so
// a field can't be added or widened without moving all that follow it. A failed write returns
// false at once, and write() then gives up on the file.
bool YkbWriter::putMMFontInfo()
{
    if (!out_.putTag(MMInfoBegin, 0)) return false;
    ts::Font::Hinting const& h = font_->hinting;
    ts::Style::Metrics const& m = style_->metrics;
    // Starting from zeros means that unused blue and stem slots read as 0.
    std::vector<unsigned char> p(400, 0);
    double const identity[] = {1, 0, 0, 1, 0, 0};
    // Six doubles fill bytes 0 to 47, which is why the next field starts at 48.
    for (int i = 0; i < 6; ++i) le64(p, size_t(8 * i), identity[i]);
    le32(p, 48, h.forceBold ? 1 : 0);
    std::vector<double> v;
    h.getBlueValues(v);
    // Fourteen slots of four bytes run from 52 to 107, so the next list starts at 108. The lists
    // after it follow the same sum: 108 + 40 = 148, 148 + 56 = 204, 204 + 40 = 244.
    pairs(p, 52, v, 14);
    // The vector is shared by the four lists; emptying it keeps values of one list out of the
    // next.
    v.clear();
    h.getOtherBlues(v);
    pairs(p, 108, v, 10);
    v.clear();
    h.getFamilyBlues(v);
    pairs(p, 148, v, 14);
    v.clear();
    h.getFamilyOtherBlues(v);
    pairs(p, 204, v, 10);
    le64(p, 244, h.blueScale);
    le32(p, 252, int32_t(h.blueShift));
    le32(p, 256, int32_t(h.blueFuzz));
    le32(p, 260, int32_t(h.stemH));
    le32(p, 264, int32_t(h.stemV));
    // Twelve slots at most: 268 + 48 = 316, where the vertical stems begin, and 316 + 48 = 364,
    // where the box begins.
    for (size_t i = 0; i < h.t1stemsH.size() && i < 12; ++i) le32(p, 268 + 4 * i, int32_t(h.t1stemsH[i].value));
    for (size_t i = 0; i < h.t1stemsV.size() && i < 12; ++i) le32(p, 316 + 4 * i, int32_t(h.t1stemsV[i].value));
    ts::Rect const box = font_->boundingBox(ts::Matrix());
    // The box is stored as four 16-bit values in bytes 364 to 371, in the order left, bottom,
    // right, top.
    int16_t const bbox[] = {int16_t(box.left), int16_t(box.bottom), int16_t(box.right), int16_t(box.top)};
    for (int i = 0; i < 4; ++i) {
        p[364 + 2 * size_t(i)] = static_cast<unsigned char>(uint16_t(bbox[i]));
        p[365 + 2 * size_t(i)] = static_cast<unsigned char>(uint16_t(bbox[i]) >> 8);
    }
    le32(p, 372, metricValue(m.dict, "average_width"));
    le32(p, 376, metricValue(m.dict, "max_width"));
    le32(p, 380, metricValue(m.dict, "default_width"));
    le32(p, 384, int32_t(m.ascender));
    le32(p, 388, int32_t(m.descender));
    le32(p, 392, int32_t(m.xHeight));
    le32(p, 396, int32_t(m.capsHeight));
    if (!out_.putTagData(MasterPSInfo, reinterpret_cast<char const*>(p.data()), 400)) return false;
    return out_.putTag(MMInfoEnd, 0);
}

void YkbWriter::ykbMakeClassKerning()
{
    // The results live in members, so they are emptied first; otherwise a second run of the same
    // writer would keep classes and pairs of the previous font.
    kerningClasses_.clear();
    featureClasses_.clear();
    classFlags_.clear();
    flatKerning_.clear();

    // Right-to-left pairs are stored in logical order: the split has exchanged their sides, and
    // groups that no pair uses keep the side a right-to-left reader will give them back.
    ts::Kerning source = font_->kerning;
    ts::KerningSplit parts;
    ts::Font* font = const_cast<ts::Font*>(font_);
    // When the split fails or lacks one of the two directions, source stays the plain copy of the
    // font's kerning made above.
    if (font_->kerning.split(parts, false, font) && parts.ltr && parts.rtl) {
        ts::Kerning const& all = font_->kerning;
        source = *parts.ltr;
        std::map<unsigned, ts::TextDirection> groupDirections, glyphDirections;
        for (ts::KerningGlyphGroup const& g : all.groups) {
            // Groups present in either part arrive with that part, so only the groups in neither
            // are added here.
            if (parts.ltr->groups.contains(g.nameId) || parts.rtl->groups.contains(g.nameId)) continue;
            ts::KerningGlyphGroup copy = g;
            ts::KerningObject const side(ts::groupMode, g.nameId);
            bool const rtl = all.get_direction(groupDirections, glyphDirections, side, font) == ts::tdRightToLeft;
            copy.mode = ts::Kerning::flip_group_mode(g.mode, rtl);
            source.groups.addGroup(&copy);
        }
        for (ts::KerningGlyphGroup const& g : parts.rtl->groups) source.groups.addGroup(&g);
        for (auto const& p : parts.rtl->pairs) source.appendKerningValue(p.first.left, p.first.right, p.second);
    }
    ts::Kerning keyed;
    bool const converted = otl::KerningConvertor::makeYkbMainGlyphGroupsKerning(
                               source, keyed, font) &&
                           !keyed.pairs.empty();
    // Falls back to the unconverted kerning when the conversion fails or leaves no pairs, so a
    // font with groups but no pairs still gets its classes.
    ts::Kerning const& used = converted ? keyed : source;
    ts::FlatKerningMap flat;
    used.getFlatMap(flat);
    for (auto const& row : flat)
        for (ts::FlatRightRecord const& r : row.second) flatKerning_[row.first].emplace_back(r.glyph, r.value);

    OwnedPacked flags;
    flags.init(256);
    flags.autoExpand = true;
    if (!used.groups.empty()) {
        // The block is the group count, then a name, a side value and a zero for each group. With
        // no groups at all classFlags_ stays empty, without even a count.
        flags.addInteger(int(used.groups.size()));
        for (ts::KerningGlyphGroup const& g : used.groups) {
            std::string name = g.name();
            // Class names carry a leading underscore: "A" becomes "_A", "_A" stays as it is, and
            // an empty name becomes "_".
            if (name.empty() || name[0] != '_') name = "_" + name;
            kerningClasses_[name] = classContent(g, g.glyphSet);
            // The value for both sides is the two single bits together: 0x400 | 0x800 = 0xC00. Any
            // other mode gives 0.
            int const side = g.mode == ts::KerningLeft    ? 0x400
                             : g.mode == ts::KerningRight ? 0x800
                             : g.mode == ts::KerningBoth  ? 0xC00
                                                          : 0;
            flags.addString(name);
            flags.addInteger(side);
            flags.addInteger(0);
        }
        // Copies just the bytes in use, because the local buffer ends with this block.
        classFlags_.assign(flags.data, flags.data + flags.used());
    }
    // Feature classes keep their own names and the order of their glyph list, unlike the kerning
    // classes, which get the underscore.
    if (font_->hasFea())
        if (otl::FeaClasses const* classes = font_->getFeaGlyphGroups())
            for (ts::FeaClass const& g : classes->classes) featureClasses_[g.name()] = classContent(g, g.glyphList);
}

} // namespace ykb
