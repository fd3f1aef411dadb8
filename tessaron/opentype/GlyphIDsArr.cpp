// Glyph arrays, the Coverage table in both formats, and glyph lists in feature-file syntax.
#include "tessaron/opentype/GlyphIDsArr.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>

namespace otl {

GlyphIDsArr& GlyphIDsArr::operator=(const GlyphIDsArr& other)
{
    // The groupId is copied as a bare number and is from then on looked up in the target's own
    // store, so it names the same class only if both stores agree on that id.
    if (this != &other) {
        glyphs_ = other.glyphs_;
        groupId = other.groupId;
        ordered = other.ordered;
    }
    return *this;
}

void GlyphIDsArr::clear()
{
    groupId = 0;
    ordered = 1;
    glyphs_.clear();
}

unsigned GlyphIDsArr::getGlyph(const std::list<unsigned>& list, int32_t pos)
{
    // The sign is tested before the cast, as a negative position would turn into a huge size_t.
    // The 0 returned for a position outside the list is the id the names engine gives to the empty
    // name.
    if (pos < 0 || static_cast<size_t>(pos) >= list.size())
        return 0;
    auto it = list.begin();
    std::advance(it, pos);
    return *it;
}

void GlyphIDsArr::set(const std::list<unsigned>& glyphs)
{
    groupId = 0;
    // glyphs() hands out this very list, so a caller may pass it back; then only the groupId is
    // dropped.
    if (&glyphs != &glyphs_)
        glyphs_ = glyphs;
}

void GlyphIDsArr::addGlyph(unsigned id)
{
    groupId = 0;
    glyphs_.push_back(id);
}

void GlyphIDsArr::deleteGlyphs(const GlyphIDsSet& set) { otl::deleteGlyphs(glyphs_, set); }

bool GlyphIDsArr::replaceGlyph(unsigned from, unsigned to) { return otl::replaceGlyph(glyphs_, from, to); }

bool GlyphIDsArr::replaceGlyph(const std::map<unsigned, unsigned>& map) { return otl::replaceGlyph(glyphs_, map); }

const NamedCoverage* GlyphIDsArr::namedCoverage() const
{
    // The link is a pointer to the store's pointer, so both levels are tested: an array can be
    // built without a link, and the linked pointer may itself be null. The class is looked up
    // afresh at each call, nothing is cached here.
    if (!groupId || !namedCoverages || !*namedCoverages)
        return nullptr;
    return (*namedCoverages)->getNamedCoverage(groupId);
}

bool GlyphIDsArr::isGroup() const
{
    // A groupId alone is not enough: the class must still be found in the store and pass its own
    // threshold check.
    const NamedCoverage* c = namedCoverage();
    return c && c->checkThreshold();
}

bool GlyphIDsArr::isGDefGroup() const
{
    const NamedCoverage* c = namedCoverage();
    return c && c->gdefGroup;
}

const std::string& GlyphIDsArr::getGroupName() const
{
    const NamedCoverage* c = namedCoverage();
    return c ? c->name : g_empty_string;
}

void GlyphIDsArr::dumpFeaCoverage(std::ostream& out, BracketsSettings brackets) const
{
    const NamedCoverage* c = namedCoverage();
    if (c && c->toPrintInFeaAsNamedCoverage()) {
        std::string name = c->name;
        // Works on a copy, so the stored class name keeps its plus signs. A class called lc+alt
        // prints as @lc.alt, and a name that already starts with @ does not get a second one.
        std::replace(name.begin(), name.end(), '+', '.');
        if (name.empty() || name[0] != '@')
            out << '@';
        out << name;
        return;
    }
    // Arrays that do not print by name are written glyph by glyph from position 0, at most 65535
    // of them.
    Coverage::dumpFeaCoverageGlyphs(glyphs_, out, brackets, 0, 65535);
}

volt::VoltCoverage* GlyphIDsArr::dumpVOLTCoverage(const volt::VoltGlyphNames* names) const
{
    if (namedCoverages && *namedCoverages) {
        // With a groupId only that class is considered, and if it is not found the glyphs are
        // listed. Without one the store is searched for a class with the same content, so a plain
        // list can still come out as a class reference.
        const NamedCoverage* c = groupId ? (*namedCoverages)->getNamedCoverage(groupId)
                                         : (*namedCoverages)->findGroupByContent(glyphs_, true, std::string(), false, ts::NoKerningMode);
        if (c && c->toPrintInFeaAsNamedCoverage()) {
            auto* v = new volt::VoltCoverage;
            v->items.push_back(new volt::VoltGroupName(names ? names->groupNameToPrint(c->name) : c->name,
                                                       names ? names->groups : nullptr));
            return v;
        }
    }
    return volt::makeEnumVoltCoverage(*this, names);
}

Coverage::Coverage(ot::Stream* s, uint32_t offset, const GlyphOrder& order, NamedCoverages** link)
    : GlyphIDsArr(link)
{
    std::list<unsigned> glyphs;
    getBinCoverage(glyphs, s, offset, order);
    set(glyphs);
}

void Coverage::getBinCoverage(std::list<unsigned>& glyphs, ot::Stream* s, uint32_t offset, const GlyphOrder& order)
{
    // Coverage indices are 16-bit: overlapping ranges of a hostile table could otherwise ask for
    // billions of entries from a few bytes.
    const size_t maxEntries = 65536;
    glyphs.clear();
    // Moves the stream to the table and does not restore the position; a caller that reads on must
    // seek again.
    s->seekg(offset);
    const uint16_t format = s->us();
    if (format == 2) {
        const uint16_t count = s->us();
        std::vector<std::pair<uint16_t, uint16_t>> ranges;
        ranges.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t start = s->us();
            const uint16_t end = s->us();
            // The third field of a range record, its start coverage index, is read only to step
            // over it: the order of the ranges decides each glyph's position in the list.
            s->us();
            ranges.emplace_back(start, end);
        }
        for (const auto& r : ranges) {
            // The counter is wider than the 16-bit glyph indices, because a range ending at 65535
            // would wrap a 16-bit counter to 0 and never finish. A range whose start lies after
            // its end adds nothing.
            for (uint32_t g = r.first; g <= r.second; ++g) {
                // The entries collected up to the limit stay in the list.
                if (glyphs.size() >= maxEntries) {
                    ts::eLog << "Layout parsing warning 0007: " << "coverage ranges beyond 65536 glyphs" << std::endl;
                    return;
                }
                glyphs.push_back(order.glyphIDByIndex(static_cast<uint16_t>(g)));
            }
        }
        checkRead(s);
    } else if (format == 1) {
        const uint16_t count = s->us();
        for (uint16_t i = 0; i < count; ++i)
            glyphs.push_back(order.glyphIDByIndex(s->us()));
        checkRead(s);
    } else {
        // An unknown format is only logged, and the caller gets an empty list since it was cleared
        // above.
        ts::eLog << "Layout parsing warning 0007: " << "coverage format = " << format << std::endl;
    }
}

void Coverage::dumpBinCoverage(ot::Stream* s, const std::vector<uint16_t>& indices)
{
    // An empty coverage is still a complete table: format 2 with zero ranges. The return also
    // protects the access to indices[0] below.
    if (indices.empty()) {
        s->us(2);
        s->us(0);
        return;
    }
    struct Range {
        uint16_t start, end;
    };
    std::vector<Range> ranges;
    ranges.push_back({indices[0], indices[0]});
    for (size_t i = 1; i < indices.size(); ++i) {
        // A step of 1 extends the current range and a larger one opens a new range: 5, 6, 7, 10
        // gives 5-7 and 10-10. This relies on ascending input, as a smaller index would pull the
        // end of the current range down.
        if (int(indices[i]) - int(indices[i - 1]) >= 2)
            ranges.push_back({indices[i], indices[i]});
        else
            ranges.back().end = indices[i];
    }
    // A range record takes 6 bytes and a listed glyph 2, so ranges pay off only when they average
    // more than three glyphs. Ten glyphs in one run (1 < 3) use format 2; 5, 6, 7, 10 (2 < 1
    // fails) are listed. The division rounds down, so a single run of five (1 < 1 fails) is listed
    // too.
    if (ranges.size() < indices.size() / 3) {
        s->us(2);
        s->us(static_cast<uint16_t>(ranges.size()));
        uint16_t startIndex = 0;
        for (const Range& r : ranges) {
            s->us(r.start);
            s->us(r.end);
            s->us(startIndex);
            // The next range starts at the number of glyphs covered so far: after 5-14 with index
            // 0, a range 20-29 gets index 10.
            startIndex = static_cast<uint16_t>(startIndex + (r.end - r.start + 1));
        }
    } else {
        s->us(1);
        s->us(static_cast<uint16_t>(indices.size()));
        for (uint16_t i : indices)
            s->us(i);
    }
}

int32_t Coverage::findGlyph(unsigned id) const
{
    int32_t pos = 0;
    for (unsigned g : glyphs_) {
        if (g == id)
            return pos;
        ++pos;
    }
    return -1;
}

void Coverage::dumpFeaCoverageGlyphs(const std::list<unsigned>& glyphs, std::ostream& out, BracketsSettings brackets,
                                     uint16_t first, uint16_t count)
{
    // One past the last position to print, cut to the list: first 10 and count 5 on a list of 12
    // give 12.
    const size_t end = std::min<size_t>(size_t(first) + count, glyphs.size());
    // With first at 0, Auto leaves the brackets off for a single glyph, while an empty list still
    // prints as [].
    const bool withBrackets = !(brackets == Never || (brackets == Auto && end == 1));
    if (withBrackets)
        out << '[';
    size_t pos = 0;
    for (unsigned id : glyphs) {
        if (pos >= end)
            break;
        if (pos >= first) {
            const std::string n = dumpFeaGlyphName(id);
            if (!n.empty()) {
                if (pos != first)
                    out << ' ';
                out << n;
            }
        }
        ++pos;
    }
    if (withBrackets)
        out << ']';
}

void Coverage::dumpFeaCoverageGlyphs(const std::list<unsigned>& glyphs, std::ostream& out, int32_t perLine)
{
    out << '[';
    int32_t sinceBreak = 0;
    bool firstGlyph = true;
    for (unsigned id : glyphs) {
        if (!firstGlyph)
            out << ' ';
        firstGlyph = false;
        // Tested before a glyph is written, so a break appears only when another glyph follows:
        // five glyphs at two per line break before the third and the fifth. A negative perLine
        // never matches and keeps everything on one line.
        if (sinceBreak == perLine) {
            out << "\n    ";
            sinceBreak = 0;
        }
        dumpFeaGlyphName(out, id);
        ++sinceBreak;
    }
    out << ']';
}

bool TagsUniqueId::operator==(const TagsUniqueId& o) const
{
    return script == o.script && language == o.language && feature == o.feature;
}

bool TagsUniqueId::operator<(const TagsUniqueId& o) const
{
    // Compares script first, then language, then feature, moving on only when the earlier tags are
    // equal. This agrees with operator==, so the triple can serve as a key in ordered containers.
    if (!(script == o.script))
        return script < o.script;
    if (!(language == o.language))
        return language < o.language;
    return feature < o.feature;
}

bool TagsUniqueId::empty() const { return script.word == 0 || language.word == 0 || feature.word == 0; }

// Zeroes all three tags although one would satisfy empty(), so that cleared keys also compare
// equal to each other.
void TagsUniqueId::clear() { script.word = language.word = feature.word = 0; }

} // namespace otl
