// Lookups: the subtable factory, deep copies, feature text of flags and subtable breaks, glyph edits
// and the application of a lookup to a glyph run.
#include "tessaron/opentype/Lookup.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/LpCursive.h"
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LpMarkToLigature.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"
#include "tessaron/core/Glyph.h"

#include <algorithm>
#include <sstream>

namespace otl {

// Builds, copies, edits and applies lookups, whose subtables are kept as owned raw pointers in an
// ordered list. The factory picks a class from the table and type codes; addSubtable takes
// subtables in and may swap one for several pieces, and those left empty by a glyph edit are freed
// on the spot. The store of named coverages is reached through a pointer to a pointer, which also
// leads to the GDEF data that the lookup flag needs to write its mark classes. When a lookup is
// applied, subtables are tried in list order at a position, so that order is part of its meaning.
void LookupSubtable::checkRules(ProblemsMap& errors) const
{
    checkDuplicateRules(errors);
    checkRulesConsistency(errors);
}

// Sorts positions instead of values, so a caller can reorder parallel arrays the same way: {30,
// 10, 20} gives {1, 2, 0}. Equal values come out in no fixed order, since std::sort is not stable.
// Positions are 16 bits wide, so at most 65536 values fit.
std::vector<uint16_t> LookupSubtable::sortIndices(const std::vector<uint16_t>& values)
{
    std::vector<uint16_t> positions(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        positions[i] = static_cast<uint16_t>(i);
    std::sort(positions.begin(), positions.end(),
              [&values](uint16_t a, uint16_t b) { return values[a] < values[b]; });
    return positions;
}

bool LookupSubtable::findName(const std::vector<ts::Glyph*>& glyphs, const std::string& name, uint16_t)
{
    // An empty name matches nothing, not even a glyph that has no name; null entries in the list
    // are skipped below.
    if (glyphs.empty() || name.empty())
        return false;
    return std::any_of(glyphs.begin(), glyphs.end(), [&name](const ts::Glyph* g) { return g && g->name == name; });
}

bool LookupSubtable::emptyName(const std::string& name)
{
    if (name.empty())
        return true;
    if (name[0] != '_')
        return false;
    // A lone underscore counts as empty too, because all_of is true for an empty range; "_12"
    // passes and "_1a" does not.
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ts::Glyph* LookupSubtable::findRemappedNameId(ts::Font* font, unsigned id, const std::map<unsigned, unsigned>& remap)
{
    // Ids absent from the map are searched unchanged. The remap is a single step: with 256 to 300
    // and 300 to 310, id 256 is searched as 300.
    auto it = remap.find(id);
    if (it != remap.end())
        id = it->second;
    return font ? font->findNameID(id) : nullptr;
}

// A trial write: the bytes vanish with the local buffer and only success or failure is reported.
// Just the offset exception becomes false; another exception from dumpBin passes on to the caller.
bool LookupSubtable::tryToBinary(const LookupNumberMap& lookupMap, const GlyphOrder& order) const
{
    std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buffer);
    try {
        dumpBin(&s, lookupMap, order, 0);
    } catch (const ot_bin_layout::SubtableOffsetException&) {
        return false;
    }
    return true;
}

bool LookupSubtable::dumpFeaIsRuleCommented(std::ostream& out, uint16_t rule, const ProblemsMap& errors) const
{
    auto it = errors.find(int32_t(rule));
    if (it != errors.end())
        out << "### " << "Problems in rule: " << LayoutErrors::getErrorDescription(it->second) << std::endl;
    return false;
}

void LookupFlag::dumpFea(std::ostream& out, int32_t indent, const GDefTableData* gdef) const
{
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "lookupflag";
    // The statement needs a value, so a zero flag is spelled out; in feature text this also
    // cancels an earlier lookupflag.
    if (flags == 0) {
        out << " 0;" << std::endl;
        return;
    }
    if (flags & 0x0002)
        out << " IgnoreBaseGlyphs";
    if (flags & 0x0004)
        out << " IgnoreLigatures";
    if (flags & 0x0008)
        out << " IgnoreMarks";
    if (flags & 0x0001)
        out << " RightToLeft";
    // Mark classes and filtering sets are written as glyph coverages, not as numbers, and only
    // GDEF can resolve them.
    if (gdef) {
        if (const GlyphIDsArr* c = markAttachmentClass(gdef)) {
            out << " MarkAttachmentType ";
            c->dumpFeaCoverage(out, Auto);
        }
        if (const GlyphIDsArr* c = markFilteringSetCoverage(gdef)) {
            out << " UseMarkFilteringSet ";
            c->dumpFeaCoverage(out, Auto);
        }
    }
    out << ";" << std::endl;
}

const GlyphIDsArr* LookupFlag::markAttachmentClass(const GDefTableData* gdef) const
{
    // The high byte holds the class, so a value below 256 means class 0, which filters nothing.
    // 0x0308 selects class 3 and also sets IgnoreMarks.
    if (!gdef || flags < 256)
        return nullptr;
    return gdef->markAttachClassDef.getClassCoverageConst(uint16_t(flags >> 8));
}

const GlyphIDsArr* LookupFlag::markFilteringSetCoverage(const GDefTableData* gdef) const
{
    // The set number counts only while bit 0x0010 is on; otherwise markFilteringSet is ignored,
    // whatever it holds.
    if (!gdef || !(flags & 0x0010))
        return nullptr;
    return gdef->markGlyphSetsDef.getCoverageConst(markFilteringSet);
}

void LookupFlag::getUsedGroups(std::set<unsigned>& groups, const GDefTableData* gdef) const
{
    for (const GlyphIDsArr* c : {markAttachmentClass(gdef), markFilteringSetCoverage(gdef)}) {
        // Only coverages tied to a group count: they need a nonzero group id and a store to find
        // it in, and the group must then pass its own threshold check.
        if (!c || !c->groupId || !c->namedCoverages || !*c->namedCoverages)
            continue;
        const NamedCoverage* named = (*c->namedCoverages)->getNamedCoverage(c->groupId);
        if (named && named->checkThreshold())
            groups.insert(c->groupId);
    }
}

// Value 10 lies between the two ranges and gives NoTable. Both ranges include the extension types,
// although createSubtable returns null for them.
TableType getTableType(LookupType type)
{
    if (type >= GPosSingle && type <= GPosExtension)
        return GPOS;
    if (type >= GSubSingle && type <= GSubReverseChainedContext)
        return GSUB;
    return NoTable;
}

Lookup::~Lookup() { deleteSubtables(); }

void Lookup::deleteSubtables()
{
    for (LookupSubtable* s : subtables)
        delete s;
    subtables.clear();
}

// The caller owns the result. Tables other than GPOS go to the GSUB switch, so a type from the
// wrong table, such as GPosPair with GSUB, falls to the default and gives null.
LookupSubtable* Lookup::createSubtable(TableType t, LookupType l, NamedCoverages** link)
{
    if (t == GPOS) {
        switch (l) {
        case GPosSingle: return new LpSingle(link);
        case GPosPair: return new LpPair(link);
        case GPosCursive: return new LpCursive(link);
        case GPosMarkToBase: return new LpMarkToBase(link);
        case GPosMarkToLigature: return new LpMarkToLigature(link);
        case GPosMarkToMark: return new LpMarkToMark(link);
        case GPosContext: return new LpContext(link);
        case GPosChainedContext: return new LpChainedContext(link);
        default: return nullptr;
        }
    }
    switch (l) {
    case GSubSingle: return new LsSingle(link);
    case GSubMultiple: return new LsMultiple(link);
    case GSubAlternate: return new LsAlternate(link);
    case GSubLigature: return new LsLigature(link);
    case GSubContext: return new LsContext(link);
    case GSubChainedContext: return new LsChainedContext(link);
    case GSubReverseChainedContext: return new LsReverseChainedContext(link);
    default: return nullptr;
    }
}

// Creates an object from the source's type codes, then finds its concrete class by dynamic_cast so
// that the class's own assignment does the copying. The source is cast to a reference, which
// throws std::bad_cast when its class does not match its codes. A new subtable class must be
// listed here or derive from a listed one, or its copy stays as the factory made it.
LookupSubtable* Lookup::createCopySubtable(const LookupSubtable& source) const
{
    LookupSubtable* copy = createSubtable(source.tableType, source.lookupType, namedCoverages);
    if (!copy)
        return nullptr;
    if (auto* p = dynamic_cast<LpPair*>(copy))
        *p = dynamic_cast<const LpPair&>(source);
    else if (auto* s = dynamic_cast<LsSingle*>(copy))
        *s = dynamic_cast<const LsSingle&>(source);
    else if (auto* c = dynamic_cast<LpCursive*>(copy))
        *c = dynamic_cast<const LpCursive&>(source);
    else if (auto* g = dynamic_cast<LsLigature*>(copy))
        *g = dynamic_cast<const LsLigature&>(source);
    else if (auto* m = dynamic_cast<LsMultiple*>(copy))
        *m = dynamic_cast<const LsMultiple&>(source);
    else if (auto* b = dynamic_cast<LpMarkToBase*>(copy))
        *b = dynamic_cast<const LpMarkToBase&>(source);
    else if (auto* ml = dynamic_cast<LpMarkToLigature*>(copy))
        *ml = dynamic_cast<const LpMarkToLigature&>(source);
    else if (auto* cc = dynamic_cast<LsChainedContext*>(copy))
        *cc = dynamic_cast<const LsChainedContext&>(source);
    else if (auto* rc = dynamic_cast<LsReverseChainedContext*>(copy))
        *rc = dynamic_cast<const LsReverseChainedContext&>(source);
    else if (auto* v = dynamic_cast<LpSingle*>(copy))
        *v = dynamic_cast<const LpSingle&>(source);
    return copy;
}

// Takes ownership of the argument, so the caller must not use the pointer afterwards. If
// rewriteReading returns true, the pieces it listed are appended and the original is freed; with
// an empty list the subtable simply disappears.
void Lookup::addSubtable(LookupSubtable* subtable)
{
    if (!subtable)
        return;
    std::list<LookupSubtable*> pieces;
    if (!subtable->rewriteReading(pieces)) {
        subtables.push_back(subtable);
        return;
    }
    subtables.insert(subtables.end(), pieces.begin(), pieces.end());
    delete subtable;
}

Lookup& Lookup::operator=(const Lookup& other)
{
    // Without this check deleteSubtables would free the very subtables about to be copied.
    if (this == &other)
        return *this;
    // A lookup keeps its own table's link: copies must never reach the source's store.
    if (!namedCoverages)
        namedCoverages = other.namedCoverages;
    tableType = other.tableType;
    lookupType = other.lookupType;
    flag = other.flag;
    id = other.id;
    name = other.name;
    comment = other.comment;
    deleteSubtables();
    // Copies pass through addSubtable and can be split or dropped there, so the two lists may
    // differ in length.
    for (const LookupSubtable* s : other.subtables)
        if (LookupSubtable* c = createCopySubtable(*s))
            addSubtable(c);
    return *this;
}

std::string Lookup::makeFeaName() const
{
    if (!name.empty())
        return name;
    // An unnamed lookup is named by its id: 12 gives GSUB_12 in GSUB and GPOS_12 for other table
    // types.
    return (tableType == GSUB ? "GSUB_" : "GPOS_") + std::to_string(id);
}

const GDefTableData* Lookup::getGefTableLink() const
{
    if (!namedCoverages || !*namedCoverages)
        return nullptr;
    return (*namedCoverages)->gdef;
}

void Lookup::dumpFea(std::ostream& out, const LookupsTable* lookups, LookupFlag& current, const NamedLookupsMap* named,
                     int32_t indent) const
{
    if (flag.flags != current.flags) {
        current = flag;
        flag.dumpFea(out, indent, getGefTableLink());
    }
    bool first = true;
    for (const LookupSubtable* s : subtables) {
        // Without a break, the rules of two pair subtables would read as one run in the feature
        // text and their division would be lost.
        if (!first && lookupType == GPosPair)
            out << "\n" << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "subtable;\n\n";
        first = false;
        s->dumpFea(out, lookups, named, indent);
    }
}

void Lookup::deleteGlyphs(const GlyphIDsSet& set)
{
    for (auto it = subtables.begin(); it != subtables.end();) {
        (*it)->deleteGlyphs(set);
        // The subtable is freed before its node is erased, and erase supplies the next valid
        // iterator. The lookup itself may end up empty, which LookupsTable checks after this call.
        if ((*it)->empty()) {
            delete *it;
            it = subtables.erase(it);
        } else {
            ++it;
        }
    }
}

void Lookup::deleteEmptyReferences(const LookupsTable* lookups)
{
    for (auto it = subtables.begin(); it != subtables.end();) {
        (*it)->deleteEmptyReferences(lookups);
        if ((*it)->empty()) {
            delete *it;
            it = subtables.erase(it);
        } else {
            ++it;
        }
    }
}

bool Lookup::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    // The call stands before the || so that it runs for the remaining subtables even after one has
    // changed; swapped, the loop would stop editing at the first change.
    for (LookupSubtable* s : subtables)
        changed = s->replaceGlyph(from, to) || changed;
    return changed;
}

bool Lookup::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (LookupSubtable* s : subtables)
        changed = s->replaceGlyph(map) || changed;
    return changed;
}

void Lookup::getUsedGlyphs(GlyphIDsSet& set) const
{
    for (const LookupSubtable* s : subtables)
        s->getUsedGlyphs(set);
}

void Lookup::getUsedLookups(std::set<int32_t>& lookups) const
{
    for (const LookupSubtable* s : subtables)
        s->getUsedLookups(lookups);
}

void Lookup::getUsedGroups(std::set<unsigned>& groups) const
{
    // The flag is asked as well, since its mark class or filtering set can belong to a group that
    // no subtable uses.
    flag.getUsedGroups(groups, getGefTableLink());
    for (const LookupSubtable* s : subtables)
        s->getUsedGroups(groups);
}

// Walks the run once from left to right. At the top of the loop, work holds the run as changed so
// far and result holds exactly its first pos glyphs. Input is copied first, so input and output
// may be the same list.
bool Lookup::doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable* lookups,
                            int32_t) const
{
    std::list<unsigned> work(input), result;
    int32_t pos = 0;
    bool allReplaced = true;
    while (pos < static_cast<int32_t>(work.size())) {
        bool applied = false;
        // The first subtable that applies at a position wins and later ones are not tried there; a
        // count of 0 or less moves on to the next.
        for (const LookupSubtable* s : subtables) {
            const int32_t before = pos;
            const int32_t m = s->doSubstitution(work, result, lookups, pos);
            if (m <= 0)
                continue;
            // By now the subtable has appended m glyphs to result and moved pos past those it
            // consumed; adding the unread rest gives the whole new run. For f i x with an fi
            // ligature at 0, pos is 2 and m is 1: work becomes fi x, result is cut back to fi and
            // pos is set to 1, so matching resumes at x.
            auto rest = work.begin();
            std::advance(rest, std::min<size_t>(size_t(pos), work.size()));
            result.insert(result.end(), rest, work.end());
            work = result;
            result.resize(size_t(before + m));
            pos = before + m;
            applied = true;
            break;
        }
        if (!applied) {
            // An unmatched glyph is carried over as it is. One such glyph makes the call return
            // false, yet output is still filled.
            result.push_back(GlyphIDsArr::getGlyph(work, pos));
            ++pos;
            allReplaced = false;
        }
    }
    output = result;
    return allReplaced;
}

} // namespace otl
