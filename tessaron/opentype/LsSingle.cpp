// Single substitution: both binary formats, feature text, rule checks, glyph edits and names for
// unnamed targets.
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <vector>

namespace otl {

namespace {

// A malformed subtable can leave fewer targets than sources: the glyphs beyond stay unmapped.
void noteShortfall(size_t sources, size_t targets)
{
    // Only a warning: reading goes on, and extra targets are not reported.
    if (targets < sources)
        ts::eLog << "Layout parsing warning 0008: single substitution has " << sources << " source glyphs and "
             << targets << " substitutes" << std::endl;
}

} // namespace

LsSingle::LsSingle(NamedCoverages** link)
    : LookupSubtable(GSUB, GSubSingle, link), coverage(link), substitutes(link)
{
}

// The members take their link from other here, since the assignment in the body does not set
// namedCoverages.
LsSingle::LsSingle(const LsSingle& other)
    : LookupSubtable(other), coverage(other.namedCoverages), substitutes(other.namedCoverages)
{
    *this = other;
}

// Copies the types and both lists, so the pairs stay aligned; namedCoverages is not assigned here.
LsSingle& LsSingle::operator=(const LsSingle& other)
{
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        coverage = other.coverage;
        substitutes = other.substitutes;
    }
    return *this;
}

void LsSingle::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset);
    const uint16_t format = s->us();
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> sources;
    // The coverage is read ahead of the format's own data because format 1 stores no targets: they
    // are worked out from the sources.
    Coverage::getBinCoverage(sources, s, offset + coverageOffset, order);
    coverage.set(sources);
    // Reading the coverage moved the stream, so go back to just behind the two 16-bit fields
    // already read, where both formats continue.
    s->seekg(offset + 4);
    std::list<unsigned> targets;
    if (format == 1) {
        // The sum is cut to 16 bits, so it wraps modulo 65536 as the format requires: index 5 with
        // delta -10 gives 65531, and index 65530 with delta 10 gives 4.
        const int16_t delta = s->s();
        for (unsigned g : sources)
            targets.push_back(order.glyphIDByIndex(static_cast<uint16_t>(order.indexByGlyphID(g) + delta)));
    } else if (format == 2) {
        const uint16_t count = s->us();
        for (uint16_t i = 0; i < count; ++i)
            targets.push_back(order.glyphIDByIndex(s->us()));
        noteShortfall(sources.size(), targets.size());
    } else {
        throw ot::Exception(26);
    }
    // The stream is checked before the targets are stored, so values from a failed read do not
    // reach substitutes.
    checkRead(s);
    substitutes.set(targets);
}

// Only complete pairs are written: a source without a target, or a target without a source, is
// left out of both formats.
void LsSingle::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t format) const
{
    const uint16_t n = static_cast<uint16_t>(std::min(coverage.size(), substitutes.size()));
    std::vector<uint16_t> src, dst;
    src.reserve(n);
    dst.reserve(n);
    auto a = coverage.glyphs().begin();
    auto b = substitutes.glyphs().begin();
    for (uint16_t i = 0; i < n; ++i, ++a, ++b) {
        src.push_back(order.indexByGlyphID(*a));
        dst.push_back(order.indexByGlyphID(*b));
    }
    // p lists positions in ascending order of source index. For sources 9, 4 and targets 19, 30 it
    // is 1, 0, so the targets go out as 30, 19 beside the coverage 4, 9.
    const std::vector<uint16_t> p = sortIndices(src);
    uint16_t chosen = 2;
    int delta = 0;
    // Format 1 is tried only if it was not ruled out by the caller and no glyph lacks a partner.
    // The test for n also protects the reads of dst[0] and src[0] below.
    if (format != 2 && coverage.size() == substitutes.size() && n != 0) {
        // Differences are compared as int, without wrapping. The pairs 65535 to 0 and 0 to 1 give
        // -65535 and 1, so they go to format 2 although both are +1 modulo 65536.
        delta = int(dst[0]) - int(src[0]);
        bool same = true;
        for (uint16_t i = 1; i < n && same; ++i)
            same = int(dst[i]) - int(src[i]) == delta;
        if (same)
            chosen = 1;
    }
    const uint32_t start = currentWritePos(s);
    s->us(chosen);
    // Placeholder for the coverage offset, patched at start + 2 after the body, when the place of
    // the coverage table is known.
    s->us(0);
    if (chosen == 1) {
        // A delta outside the signed range still works, because readers add modulo 65536. For 10
        // to 40010 the delta 40000 is stored as -25536, and 10 - 25536 wraps back to 40010.
        s->s(static_cast<int16_t>(delta));
    } else {
        s->us(n);
        for (uint16_t i = 0; i < n; ++i)
            s->us(dst[p[i]]);
    }
    dumpCurrentOffset(s, start, start + 2);
    // Uses the same order p as the targets above, which keeps the i-th coverage glyph with the
    // i-th substitute.
    std::vector<uint16_t> sorted;
    sorted.reserve(n);
    for (uint16_t i = 0; i < n; ++i)
        sorted.push_back(src[p[i]]);
    Coverage::dumpBinCoverage(s, sorted);
}

// Has three forms: one rule for each pair when simplified rules are asked for, slices of up to
// four glyphs for plain lists, and a single rule for both sides when either is a group.
void LsSingle::dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap*, int32_t indent) const
{
    const std::string ind = ts::__ident(static_cast<unsigned long>(std::max(indent, 0)));
    // lookups and its options may be null; the simplified form is then off.
    if (lookups && lookups->feaOptions && lookups->feaOptions->simplify_substitution_rules) {
        const uint16_t n = static_cast<uint16_t>(std::min(coverage.size(), substitutes.size()));
        auto a = coverage.glyphs().begin();
        auto b = substitutes.glyphs().begin();
        for (uint16_t i = 0; i < n; ++i, ++a, ++b) {
            const std::string from = dumpFeaGlyphName(*a), to = dumpFeaGlyphName(*b);
            // A pair is left out if either glyph has no name to write, as the rule would lack an
            // operand.
            if (!from.empty() && !to.empty())
                out << ind << "sub " << from << " by " << to << ";" << std::endl;
        }
        return;
    }
    if (!coverage.isGroup() && !substitutes.isGroup()) {
        // Slices of four walked once: positional slicing of the lists would make long lists quadratic.
        // Only a slice that ends at the first glyph goes without brackets, as the positional form has it.
        auto a = coverage.glyphs().begin();
        auto b = substitutes.glyphs().begin();
        for (uint32_t k = 0; a != coverage.glyphs().end(); ++k) {
            std::list<unsigned> from, to;
            // Both sides advance together, but only the sources end the loop. Six sources give
            // slices of 4 and 2, and a short target list simply leaves the later target slices
            // smaller or empty.
            for (int i = 0; i < 4 && a != coverage.glyphs().end(); ++i, ++a) {
                from.push_back(*a);
                if (b != substitutes.glyphs().end())
                    to.push_back(*b++);
            }
            const BracketsSettings brackets = k == 0 ? Auto : Always;
            out << ind << "sub ";
            Coverage::dumpFeaCoverageGlyphs(from, out, brackets, 0, 4);
            out << " by ";
            // The exception applies to a later slice that has no targets when there is just one
            // substitute in all, for example the second slice of five sources with one substitute.
            const BracketsSettings toBrackets =
                k == 0 ? Auto : (to.empty() && substitutes.size() == 1 ? Never : Always);
            Coverage::dumpFeaCoverageGlyphs(to, out, toBrackets, 0, 4);
            out << ";" << std::endl;
        }
        return;
    }
    // Reached when at least one side is a group; both are written whole so that the group is not
    // cut into slices.
    out << ind << "sub ";
    coverage.dumpFeaCoverage(out, Auto);
    out << " by ";
    substitutes.dumpFeaCoverage(out, Auto);
    out << ";" << std::endl;
}

void LsSingle::getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names)
{
    // The glyphs of all pairs are joined into two flat lists, and from then on only the position
    // links a source to its target. A pair whose sides differ in length therefore shifts the pairs
    // after it.
    std::list<unsigned> sources, targets;
    for (const auto& p : definition.mapping) {
        names.getGlyphIds(p.first, sources);
        names.getGlyphIds(p.second, targets);
    }
    coverage.set(sources);
    substitutes.set(targets);
}

void LsSingle::dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const
{
    // One pair carries both sides whole, which keeps a group as a group; the loop below would
    // break it into single glyphs.
    if (coverage.isGroup() || substitutes.isGroup()) {
        definition.mapping.emplace_back(coverage.dumpVOLTCoverage(&names), substitutes.dumpVOLTCoverage(&names));
        return;
    }
    const uint16_t n = static_cast<uint16_t>(std::min(coverage.size(), substitutes.size()));
    auto a = coverage.glyphs().begin();
    auto b = substitutes.glyphs().begin();
    for (uint16_t i = 0; i < n; ++i, ++a, ++b) {
        // Both coverages are newly allocated and handed to the mapping as one pair.
        auto* from = new volt::VoltCoverage;
        from->items.push_back(new volt::VoltGlyphName(names.getGlyphName(*a)));
        auto* to = new volt::VoltCoverage;
        to->items.push_back(new volt::VoltGlyphName(names.getGlyphName(*b)));
        definition.mapping.emplace_back(from, to);
    }
}

void LsSingle::checkDuplicateRules(ProblemsMap& errors) const
{
    std::set<unsigned> seen;
    int32_t i = 0;
    for (unsigned g : coverage.glyphs()) {
        // Problems are keyed by the zero-based position in the coverage, and the first use of a
        // glyph is not marked: sources a, b, a give one problem, at 2.
        if (!seen.insert(g).second)
            errors[i].insert(DuplicateSingleSubstitutionSource);
        ++i;
    }
}

// A rule goes when either its source or its target is deleted. With a to x and b to y, deleting x
// removes a as well and leaves b to y. Targets beyond the last source are not carried over once
// something is removed.
void LsSingle::deleteGlyphs(const GlyphIDsSet& set)
{
    std::list<unsigned> src, dst;
    bool removed = false;
    auto b = substitutes.glyphs().begin();
    for (unsigned a : coverage.glyphs()) {
        // Sources beyond a short target list have no target: only the source decides for them.
        const bool hasTarget = b != substitutes.glyphs().end();
        // The 0 is only a filler; the tests of hasTarget keep it from being looked up or stored.
        const unsigned t = hasTarget ? *b : 0;
        if (set.contains(a) || (hasTarget && set.contains(t))) {
            removed = true;
        } else {
            src.push_back(a);
            if (hasTarget)
                dst.push_back(t);
        }
        if (hasTarget)
            ++b;
    }
    // With no rule removed, the lists are not set again and stay as they were.
    if (!removed)
        return;
    coverage.set(src);
    substitutes.set(dst);
}

bool LsSingle::replaceGlyph(unsigned from, unsigned to)
{
    // Both results are taken before they are combined; calling inside the || would skip the
    // substitutes whenever the coverage had changed.
    const bool a = coverage.replaceGlyph(from, to);
    const bool b = substitutes.replaceGlyph(from, to);
    return a || b;
}

bool LsSingle::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    const bool a = coverage.replaceGlyph(map);
    const bool b = substitutes.replaceGlyph(map);
    return a || b;
}

// Targets are collected only as far as there are sources, so a surplus target is not reported as
// used.
void LsSingle::getUsedGlyphs(GlyphIDsSet& set) const
{
    auto b = substitutes.glyphs().begin();
    for (unsigned a : coverage.glyphs()) {
        set.insert(a);
        if (b != substitutes.glyphs().end())
            set.insert(*b++);
    }
}

void LsSingle::getUsedGroups(std::set<unsigned>& groups) const
{
    if (coverage.isGroup())
        groups.insert(coverage.groupId);
    if (substitutes.isGroup())
        groups.insert(substitutes.groupId);
}

// Names a target without a good name after its source. Pairs are handled in list order, so a
// target named by one pair can serve as the source of a later one.
void LsSingle::generateGlyphNames(const std::string& suffix, ts::Font* font, std::map<unsigned, unsigned>& remap) const
{
    if (!font)
        return;
    auto b = substitutes.glyphs().begin();
    for (auto a = coverage.glyphs().begin(); a != coverage.glyphs().end() && b != substitutes.glyphs().end();
         ++a, ++b) {
        // The lists still hold the name IDs from before any renaming, so the lookup goes through
        // remap to find glyphs that an earlier pair has renamed.
        ts::Glyph* source = findRemappedNameId(font, *a, remap);
        ts::Glyph* target = findRemappedNameId(font, *b, remap);
        // A good target name is never overwritten, and a source without a good name has nothing to
        // offer.
        if (!source || !target || source->noGoodName() || !target->noGoodName())
            continue;
        const std::string& n = source->name;
        const size_t firstDot = n.find('.');
        const std::string base = n.substr(0, firstDot);
        // A source name that starts with a dot, such as ".notdef", has no base to build on.
        if (base.empty())
            continue;
        // Candidates in order of preference. For source "a.b.c" and suffix "alt" they are "a.alt",
        // "a_alt", "a_b_alt" and "a.b.c_alt"; for plain "a" both entries are "a.alt". The first
        // one the font does not use yet is taken.
        std::vector<std::string> candidates;
        candidates.push_back(base + "." + suffix);
        for (size_t q = n.find('.'); q != std::string::npos; q = n.find('.', q + 1)) {
            std::string head = n.substr(0, q);
            std::replace(head.begin(), head.end(), '.', '_');
            candidates.push_back(head + "_" + suffix);
        }
        candidates.push_back(firstDot != std::string::npos ? n + "_" + suffix : n + "." + suffix);
        auto free = std::find_if(candidates.begin(), candidates.end(),
                                 [font](const std::string& c) { return font->findName(c, false, false) == nullptr; });
        // With every candidate in use, the target keeps the name it has.
        if (free == candidates.end())
            continue;
        // Both maps are keyed by values that setName changes, so the old entries must go first;
        // afterwards they could no longer be found through the glyph.
        font->glyphsByName.erase(target->name);
        font->glyphsByNameID.erase(target->nameID);
        const unsigned oldId = target->nameID;
        target->setName(*free);
        // Records old ID to new ID for later pairs and for the caller, whose data may still refer
        // to the old one.
        remap[oldId] = target->nameID;
        font->glyphsByName[target->name] = target;
        font->glyphsByNameID[target->nameID] = target;
    }
}

int32_t LsSingle::doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable*,
                                 int32_t& pos) const
{
    const unsigned g = GlyphIDsArr::getGlyph(input, pos);
    const int32_t k = coverage.findGlyph(g);
    // A glyph outside the coverage returns 0 with output and pos untouched, so the caller can tell
    // that nothing was applied.
    if (k < 0)
        return 0;
    output.push_back(substitutes.getGlyph(k));
    // One input glyph is used up for the one written, so pos moves by exactly one.
    ++pos;
    return 1;
}

// Always format 2: the document lists every substitute, whatever delta the glyphs share.
void LsSingle::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    // The 2 is the requested format; without it dumpBin would pick format 1 for pairs that share a
    // delta, and the substitutes would not be listed.
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order, 2), order);
    decoder.singleSubst(index);
}

} // namespace otl
