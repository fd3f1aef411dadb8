// Pair subtables and the font's kerning: format changes, kerning into glyph pairs, and pairs into
// each master's kerning with groups made from classes.
#include "tessaron/opentype/LpPair.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LpPairFeatureVsKerningConverter.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/variation/layout_kerning.h"

#include <memory>

namespace otl {

// Switches a pair subtable between glyph pairs and class pairs, fills it from a font's kerning,
// and writes it into the kerning of several masters. The subtable's data sits behind format1 or
// format2, and a move builds the new form from the old one before deleting it. Writing picks a
// flat or a class route, and a route whose form is not there converts a private copy, so the
// subtable itself stays as it was. Both routes reduce a pair to one number per master and hand it
// to writePair.
void LpPair::moveToFormat1()
{
    if (format1)
        return;
    format1 = new LpPairFormat1Impl;
    if (format2)
        LpPairFeatureVsKerningConverter::classes2KerningPairs(*format2, *format1, false);
    format = 1;
    delete format2;
    format2 = nullptr;
}

// Does nothing if class pairs are already there. With neither form present the result is an empty
// format 2. The converter reads format1, so the delete has to come last.
void LpPair::moveToFormat2()
{
    if (format2)
        return;
    format2 = new LpPairFormat2Impl(namedCoverages);
    if (format1) {
        LpPairFeatureVsKerningConverter converter;
        converter.kerningPairs2Classes(*format1, *format2);
    }
    format = 2;
    delete format1;
    format1 = nullptr;
}

bool LpPair::loadFontKerning(const ts::Kerning& kerning)
{
    // The old data goes first, since format1 is overwritten with a new object just below.
    freeImpls();
    format1 = new LpPairFormat1Impl;
    format = 1;
    std::vector<ts::KerningIDPair> pairs;
    kerning.getGlyphPairs(pairs);
    format1->pairs.reserve(pairs.size());
    // The kerning goes into the first record and the second stays empty, which is where
    // makeKerningPosition looks first when the pairs are written back.
    for (const ts::KerningIDPair& p : pairs)
        format1->pairs.emplace_back(p.left, p.right, makeKerningValue(p.value), GPosValue());
    return true;
}

bool LpPair::fillFontKerning(const std::vector<ts::Kerning*>& kernings, KernConvMode mode,
                             const std::vector<const VarDeltaInfo*>& deltas, bool rightToLeft) const
{
    // By format, 1 takes the flat route and any other number the class route. A mode outside the
    // three gives false and writes nothing.
    switch (mode) {
    case KernConvFlat: return fillFlatFontKerning(kernings, deltas, rightToLeft);
    case KernConvClasses: return fillClassFontKerning(kernings, deltas, rightToLeft);
    case KernConvByFormat:
        return format == 1 ? fillFlatFontKerning(kernings, deltas, rightToLeft)
                           : fillClassFontKerning(kernings, deltas, rightToLeft);
    }
    return false;
}

namespace {

// The list of deltas may be shorter than the list of masters: with three masters and one entry,
// the second and third get null and so their default advances.
const VarDeltaInfo* deltaOf(const std::vector<const VarDeltaInfo*>& deltas, size_t i)
{
    return i < deltas.size() ? deltas[i] : nullptr;
}

// Right-to-left pairs change sides, and a non-zero x placement in the first record counts as a
// sign of one. Both conditions together still swap once. A pair with an id of 0 on either side is
// not written.
void writePair(ts::Kerning& k, ts::KerningObject a, ts::KerningObject b, const GPosValue& left, double value,
               bool rightToLeft)
{
    if (rightToLeft || left.xPlacement != 0)
        std::swap(a, b);
    if (a.id && b.id)
        k.setKerningValueWithoutOverwriting(a, b, value);
}

} // namespace

bool LpPair::fillFlatFontKerning(const std::vector<ts::Kerning*>& kernings,
                                 const std::vector<const VarDeltaInfo*>& deltas, bool rightToLeft) const
{
    const LpPairFormat1Impl* impl = format1;
    // Owns the converted copy that impl points into, so it has to live until the loops are done.
    std::unique_ptr<LpPair> copy;
    if (!impl) {
        copy.reset(new LpPair(namedCoverages));
        *copy = *this;
        copy->moveToFormat1();
        impl = copy->format1;
    }
    for (const GPosSpecificPair& p : impl->pairs)
        for (size_t i = 0; i < kernings.size(); ++i) {
            if (!kernings[i])
                continue;
            const double value = makeKerningPosition(p.left, p.right, deltaOf(deltas, i));
            if (value == 0)
                continue;
            writePair(*kernings[i], ts::KerningObject(ts::glyphMode, p.first), ts::KerningObject(ts::glyphMode, p.second),
                      p.left, value, rightToLeft);
        }
    return true;
}

bool LpPair::fillClassFontKerning(const std::vector<ts::Kerning*>& kernings,
                                  const std::vector<const VarDeltaInfo*>& deltas, bool rightToLeft) const
{
    const LpPairFormat2Impl* impl = format2;
    std::unique_ptr<LpPair> copy;
    if (!impl) {
        copy.reset(new LpPair(namedCoverages));
        *copy = *this;
        copy->moveToFormat2();
        impl = copy->format2;
    }
    const uint16_t maxLeft = impl->classesLeft.getMaxClassValue();
    const uint16_t maxRight = impl->classesRight.getMaxClassValue();
    for (size_t i = 0; i < kernings.size(); ++i) {
        ts::Kerning* k = kernings[i];
        if (!k)
            continue;
        // Groups and names are looked up per master, because the same class may match a
        // differently named group in another one.
        const ts::KerningGroups groups(k->groups);
        std::unordered_set<std::string> names;
        groups.getNames(names);
        if (namedCoverages && *namedCoverages)
            (*namedCoverages)->getKernClassesNames(names);
        // Per side: class number to its one glyph, or to the name of the group that stands for it.
        auto sides = [&](const ClassDefinitionTable& table, uint16_t maxClass, ts::KerningGroupMode mode) {
            std::map<uint16_t, ts::KerningObject> out;
            // The counter is wider than a class number on purpose: with maxClass 65535 a 16-bit
            // counter would wrap to 0 and the loop would not end.
            for (uint32_t c = 0; c <= maxClass; ++c) {
                const std::list<unsigned>& glyphs = table.getClassGlyphs(uint16_t(c));
                if (glyphs.empty())
                    continue;
                // A class of one glyph needs no group and kerns as that glyph. With two or more, a
                // group of the same content and side is reused before a new one is added.
                if (glyphs.size() == 1) {
                    out[uint16_t(c)] = ts::KerningObject(ts::glyphMode, glyphs.front());
                    continue;
                }
                const std::set<unsigned> content(glyphs.begin(), glyphs.end());
                std::string name;
                if (!groups.findGroupByContent(content, mode, name)) {
                    const std::string base = ts::GlyphGroup::genMainGlyphName(glyphs, nullptr);
                    name = ts::KerningGlyphGroup::makeUniqueGroupName(1, mode, base, &names);
                    k->addGroup(name, content, mode);
                }
                out[uint16_t(c)] = ts::KerningObject(ts::groupMode, name);
            }
            return out;
        };
        const std::map<uint16_t, ts::KerningObject> lefts = sides(impl->classesLeft, maxLeft, ts::KernLeft);
        const std::map<uint16_t, ts::KerningObject> rights = sides(impl->classesRight, maxRight, ts::KernRight);
        // A class without glyphs has no entry in the map. It yields a group object with an empty
        // name, and writePair decides by its id.
        auto sideOf = [](const std::map<uint16_t, ts::KerningObject>& m, uint16_t c) {
            auto it = m.find(c);
            return it == m.end() ? ts::KerningObject(ts::groupMode, std::string()) : it->second;
        };
        for (const GPosClassPair& p : impl->pairs) {
            const double value = makeKerningPosition(p.left, p.right, deltaOf(deltas, i));
            if (value == 0)
                continue;
            writePair(*k, sideOf(lefts, p.first), sideOf(rights, p.second), p.left, value, rightToLeft);
        }
    }
    return true;
}

} // namespace otl
