// Reverse chaining single substitution: ReverseChainSingleSubstFormat1, "rsub" rules, VOLT and
// glyph edits.
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/Context.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <vector>

namespace otl {

namespace {

// Coverage tables list glyphs by ascending glyph index, and the order of glyph IDs need not match
// that, so the sort comes after the conversion. Repeated glyphs are kept.
std::vector<uint16_t> sortedIndices(const GlyphIDsArr& glyphs, const GlyphOrder& order)
{
    std::vector<uint16_t> indices;
    for (unsigned g : glyphs.glyphs())
        indices.push_back(order.indexByGlyphID(g));
    std::sort(indices.begin(), indices.end());
    return indices;
}

// With names the element is resolved through the VOLT project; without them each name in its glyph
// set is looked up in the global _names table. When both arguments are null the list comes back
// empty.
std::list<unsigned> voltIds(const volt::VoltCoverageElem* element, const volt::VoltGlyphNames* names)
{
    std::list<unsigned> ids;
    if (names)
        names->getGlyphIds(element, ids);
    else if (element)
        for (const std::string& n : element->glyphSet())
            ids.push_back(_names.id(n));
    return ids;
}

// Returns a newly allocated coverage holding a single glyph name; the caller takes it over, and
// dumpVOLT puts it straight into a mapping pair. A null names falls back to the global _names
// table.
volt::VoltCoverage* oneGlyph(unsigned id, const volt::VoltGlyphNames* names)
{
    auto* c = new volt::VoltCoverage;
    c->items.push_back(new volt::VoltGlyphName(names ? names->getGlyphName(id) : _names.name(id)));
    return c;
}

} // namespace

LsReverseChainedContext::LsReverseChainedContext(NamedCoverages** link)
    : LookupSubtable(GSUB, GSubReverseChainedContext, link), backtrack(link), lookahead(link), input(link),
      substitutes(link)
{
}

// The four members must get the link here, because the assignment in the body copies contents and
// types but does not set namedCoverages.
LsReverseChainedContext::LsReverseChainedContext(const LsReverseChainedContext& other)
    : LookupSubtable(other), backtrack(other.namedCoverages), lookahead(other.namedCoverages),
      input(other.namedCoverages), substitutes(other.namedCoverages)
{
    *this = other;
}

// The self check keeps the lists from being assigned to themselves. namedCoverages is not assigned
// here, so an existing target keeps its own.
LsReverseChainedContext& LsReverseChainedContext::operator=(const LsReverseChainedContext& other)
{
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        backtrack = other.backtrack;
        lookahead = other.lookahead;
        input = other.input;
        substitutes = other.substitutes;
    }
    return *this;
}

void LsReverseChainedContext::clear()
{
    backtrack.clear();
    lookahead.clear();
    input.clear();
    substitutes.clear();
}

// Expects an object with no context yet: the backtrack and lookahead coverages are appended, while
// input and substitutes are replaced. Every offset in the subtable counts from its first byte,
// hence the repeated offset + o.
void LsReverseChainedContext::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset);
    // OpenType defines only format 1 for this lookup, so any other value is refused before a
    // member changes.
    if (s->us() != 1)
        throw ot::Exception(26);
    const uint16_t coverageOffset = s->us();
    // Reads a count and then that many 16-bit offsets, and checks the stream before the values are
    // used.
    auto readOffsets = [s]() {
        std::vector<uint16_t> v(s->us());
        for (uint16_t& o : v)
            o = s->us();
        checkRead(s);
        return v;
    };
    // Both calls advance the same stream, so they must stay in file order: backtrack first, then
    // lookahead, then the substitute count.
    const std::vector<uint16_t> back = readOffsets();
    const std::vector<uint16_t> ahead = readOffsets();
    // The count comes from the file and is not compared with the input coverage, so the two lists
    // can differ in length; deleteGlyphs allows for that.
    const uint16_t count = s->us();
    std::list<unsigned> subs;
    for (uint32_t i = 0; i < count; ++i)
        subs.push_back(order.glyphIDByIndex(s->us()));
    checkRead(s);
    // The fields that follow one another are all read by now. From here on the stream jumps to
    // coverage tables, which is why the context offsets were gathered into vectors first.
    std::list<unsigned> glyphs;
    Coverage::getBinCoverage(glyphs, s, offset + coverageOffset, order);
    input.set(glyphs);
    substitutes.set(subs);
    // The context coverages may all be one shared table: their glyphs count against the budget.
    ReadBudget budget;
    for (auto* part : {&back, &ahead})
        for (uint16_t o : *part) {
            // The coverage enters its list before the budget is charged, so if take throws, the
            // pointer is already held by the list and not just by c.
            auto* c = new Coverage(s, offset + o, order, namedCoverages);
            (part == &back ? backtrack : lookahead).elements.push_back(c);
            // The extra 1 makes an empty coverage cost something too. Three offsets to one shared
            // table of 10 glyphs cost 3 * 11 = 33.
            budget.take(uint64_t(c->size()) + 1);
        }
}

// Writes the fixed part with zeros in place of offsets, then the input coverage, then the context
// coverages, patching each offset as its table is about to begin.
void LsReverseChainedContext::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t) const
{
    std::vector<uint16_t> inputIndices;
    for (unsigned g : input.glyphs())
        inputIndices.push_back(order.indexByGlyphID(g));
    // w holds positions, not glyph indices. For input indices 7, 3, 5 with substitutes 20, 21, 22
    // it is 1, 2, 0, so the substitutes go out as 21, 22, 20 beside the sorted coverage 3, 5, 7.
    const std::vector<uint16_t> w = sortIndices(inputIndices);
    std::vector<uint16_t> subs;
    for (unsigned g : substitutes.glyphs())
        subs.push_back(order.indexByGlyphID(g));
    // Each substitute goes with its input glyph; substitutes without one keep their stored order.
    std::vector<uint16_t> written;
    for (uint16_t i : w)
        if (i < subs.size())
            written.push_back(subs[i]);
    for (size_t i = inputIndices.size(); i < subs.size(); ++i)
        written.push_back(subs[i]);

    const uint32_t start = currentWritePos(s);
    s->us(1);
    // Room for the input coverage offset, filled in at start + 2 once the substitutes are written
    // and the position of the table is known.
    s->us(0);
    // Remembers where each context offset sits and which coverage it belongs to, as the tables can
    // only follow after the whole fixed part.
    std::vector<std::pair<uint32_t, const Coverage*>> placeholders;
    for (const CoveragesList* list : {&backtrack, &lookahead}) {
        s->us(uint16_t(list->elements.size()));
        for (const Coverage* c : list->elements) {
            placeholders.emplace_back(currentWritePos(s), c);
            s->us(0);
        }
    }
    s->us(uint16_t(written.size()));
    for (uint16_t v : written)
        s->us(v);
    dumpCurrentOffset(s, start, start + 2);
    // The coverage has to be in the ascending order that w gave the substitutes, or the pairs
    // would no longer match.
    std::vector<uint16_t> sorted = inputIndices;
    std::sort(sorted.begin(), sorted.end());
    Coverage::dumpBinCoverage(s, sorted);
    // Each context position gets a table of its own, even when two positions hold the same glyphs.
    for (const auto& p : placeholders) {
        dumpCurrentOffset(s, start, p.first);
        Coverage::dumpBinCoverage(s, sortedIndices(*p.second, order));
    }
}

void LsReverseChainedContext::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*,
                                      int32_t indent) const
{
    if (input.empty())
        return;
    // A rule without substitutes is written as an exception, "ignore rsub", and then has no "by"
    // part. A negative indent is raised to 0 because the cast to an unsigned type would turn it
    // into a huge number.
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0)))
        << (substitutes.empty() ? "ignore rsub" : "rsub");
    // Stored nearest glyph first but written in reading order, so the list is walked backwards:
    // stored B1, B2 comes out as "B2 B1" before the input.
    for (auto it = backtrack.elements.rbegin(); it != backtrack.elements.rend(); ++it) {
        out << ' ';
        (*it)->dumpFeaCoverage(out, Auto);
    }
    out << ' ';
    input.dumpFeaCoverage(out, Auto);
    // The quote mark tells feature syntax that this is the glyph being replaced and not part of
    // the context.
    out << '\'';
    for (const Coverage* c : lookahead.elements) {
        out << ' ';
        c->dumpFeaCoverage(out, Auto);
    }
    if (!substitutes.empty()) {
        out << " by ";
        substitutes.dumpFeaCoverage(out, Auto);
    }
    out << ";" << std::endl;
}

void LsReverseChainedContext::deleteGlyphs(const GlyphIDsSet& set)
{
    for (CoveragesList* list : {&backtrack, &lookahead})
        for (Coverage* c : list->elements) {
            c->deleteGlyphs(set);
            // A context position with no glyphs left can never match, so the whole rule is
            // dropped. The return is needed as well, since clear has just emptied the lists these
            // loops walk.
            if (c->empty()) {
                clear();
                return;
            }
        }
    std::list<unsigned> kept, keptSubs;
    // Moves in step with the input so that each surviving glyph keeps its own substitute. With
    // input a, b, c and substitutes x, y, deleting a leaves b, c and y, and b still goes with y.
    auto sub = substitutes.glyphs().begin();
    for (unsigned g : input.glyphs()) {
        const bool hasSub = sub != substitutes.glyphs().end();
        if (!set.contains(g)) {
            kept.push_back(g);
            if (hasSub)
                keptSubs.push_back(*sub);
        }
        if (hasSub)
            ++sub;
    }
    // Substitutes past the input have no glyph to go with.
    for (; sub != substitutes.glyphs().end(); ++sub)
        keptSubs.push_back(*sub);
    // When no input glyph was removed, both lists are left exactly as they were.
    if (kept.size() != input.size()) {
        input.set(kept);
        substitutes.set(keptSubs);
    }
    if (input.empty())
        clear();
}

bool LsReverseChainedContext::replaceGlyph(unsigned from, unsigned to)
{
    // In the loop the call stands to the left of ||, and the return does the same for input: once
    // changed is true, the other order would skip the remaining replacements.
    bool changed = false;
    for (CoveragesList* list : {&backtrack, &lookahead})
        for (Coverage* c : list->elements)
            changed = c->replaceGlyph(from, to) || changed;
    return input.replaceGlyph(from, to) || changed;
}

bool LsReverseChainedContext::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (CoveragesList* list : {&backtrack, &lookahead})
        for (Coverage* c : list->elements)
            changed = c->replaceGlyph(map) || changed;
    return input.replaceGlyph(map) || changed;
}

void LsReverseChainedContext::getUsedGlyphs(GlyphIDsSet& set) const
{
    for (const Coverage* c : backtrack.elements)
        set.insert(c->glyphs().begin(), c->glyphs().end());
    set.insert(input.glyphs().begin(), input.glyphs().end());
    for (const Coverage* c : lookahead.elements)
        set.insert(c->glyphs().begin(), c->glyphs().end());
}

void LsReverseChainedContext::getUsedGroups(std::set<unsigned>& groups) const
{
    for (const Coverage* c : backtrack.elements)
        if (c->isGroup())
            groups.insert(c->groupId);
    if (input.isGroup())
        groups.insert(input.groupId);
    for (const Coverage* c : lookahead.elements)
        if (c->isGroup())
            groups.insert(c->groupId);
}

void LsReverseChainedContext::getVOLT(const volt::VoltContexts& contexts,
                                      const volt::SubstitutionDefinition* definition,
                                      const volt::VoltGlyphNames* names)
{
    for (const volt::VoltContextDefinition* c : contexts) {
        // A side without coverages adds no position; an empty coverage there would be a position
        // that no glyph can match.
        for (const volt::VoltCoverages* side : {&c->left, &c->right}) {
            if (side->empty())
                continue;
            std::list<unsigned> glyphs;
            for (const volt::VoltCoverage* v : *side)
                glyphs.splice(glyphs.end(), voltIds(v, names));
            auto* cov = new Coverage(glyphs, namedCoverages);
            (side == &c->left ? backtrack : lookahead).elements.push_back(cov);
        }
        std::list<unsigned> in, out;
        // Without a definition both lists stay empty, and the set calls below then clear input and
        // substitutes.
        if (definition)
            for (const auto& pair : definition->mapping) {
                in.splice(in.end(), voltIds(pair.first, names));
                out.splice(out.end(), voltIds(pair.second, names));
            }
        // Done inside the context loop, so at least one context is needed for the pairs to be
        // taken over; later contexts set the same pairs again.
        input.set(in);
        substitutes.set(out);
    }
}

void LsReverseChainedContext::dumpVOLT(volt::VoltContexts& contexts, volt::SubstitutionDefinition* definition,
                                       const volt::VoltGlyphNames* names) const
{
    // The context is written even when definition is null; only the glyph pairs depend on it.
    Context::dumpVOLTContext(backtrack, lookahead, contexts, names, false);
    if (!definition)
        return;
    // A group goes out whole, as one pair, instead of being split into its glyphs.
    if (input.isGroup() || substitutes.isGroup()) {
        definition->mapping.emplace_back(input.dumpVOLTCoverage(names), substitutes.dumpVOLTCoverage(names));
        return;
    }
    // The shorter list decides how many pairs there are. The cap comes before the cast, so 65536
    // pairs become 65535 instead of wrapping to 0.
    const uint16_t n = uint16_t(std::min<size_t>(std::min(input.size(), substitutes.size()), 0xFFFF));
    auto a = input.glyphs().begin();
    auto b = substitutes.glyphs().begin();
    for (uint16_t i = 0; i < n; ++i, ++a, ++b)
        definition->mapping.emplace_back(oneGlyph(*a, names), oneGlyph(*b, names));
}

void LsReverseChainedContext::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    // The subtable is compiled first and the XML is decoded from that result, so it follows the
    // binary layout and not the lists held here.
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.reverseChain(index);
}

} // namespace otl
