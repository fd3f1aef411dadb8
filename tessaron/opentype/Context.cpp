// Contextual rules: the lookup acting at an input position, feature text in the inline and the
// named-lookup form, VOLT contexts and the bookkeeping of glyph and lookup edits.
#include "tessaron/opentype/Context.h"

#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/BinTablesToVoltDataWriter.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace otl {

namespace {

// Works out which lookup a contextual rule applies at each input position and writes the rule as
// feature text or VOLT definitions. dumpFea picks the form: inlineTest tries the called lookup on
// sample glyph runs, and if it can be spelled out dumpFeaDirectSubst writes the replacement after
// "by"; otherwise dumpFeaLookupNamesSubst attaches lookup names to the marked glyphs. Both forms
// get their input glyphs through inputGlyphs, and the inline one finds its runs with findLookup,
// runLength and probe. The remaining methods keep coverages and lookup records in step with edits
// to glyphs and lookups.
template <class F> void forEachCoverage(const Context& c, F f)
{
    for (const CoveragesList* l : {&c.backtrack, &c.input, &c.lookahead})
        for (const Coverage* cov : l->elements)
            f(*cov);
}

// Walks the list from its start, and gives null for a position outside it.
const Coverage* at(const CoveragesList& list, int i)
{
    if (i < 0 || size_t(i) >= list.elements.size())
        return nullptr;
    auto it = list.elements.begin();
    std::advance(it, i);
    return *it;
}

} // namespace

// `namedCoverages` is not assigned, so the target keeps the store it was bound to.
Context& Context::operator=(const Context& other)
{
    if (this == &other)
        return *this;
    backtrack = other.backtrack;
    lookahead = other.lookahead;
    input = other.input;
    records = other.records;
    return *this;
}

void Context::clear()
{
    backtrack.clear();
    lookahead.clear();
    input.clear();
    records.clear();
}

// The caller owns the returned coverage, which is tied to this context's store of named coverages.
Coverage* Context::createCoverage(const std::list<unsigned>& glyphs) const
{
    auto* c = new Coverage(namedCoverages);
    c->set(glyphs);
    return c;
}

// The first record for the sequence index wins; -1 means that none acts there.
int Context::findSubstitution(const int& sequenceIndex) const
{
    for (const SubstLookupRecord& r : records)
        if (r.sequenceIndex == sequenceIndex)
            return r.lookupIndex;
    return -1;
}

const Lookup* Context::lookupOf(int index, const LookupsTable* lookups) const
{
    if (index == -1 || !lookups)
        return nullptr;
    return lookups->get(index);
}

// Returns the index of the lookup that covers an input position, or -1. Records count positions in
// the glyph run as earlier lookups have left it, so the walk keeps two counters: `i` for the
// original input and `s` for the sequence index. If the lookup at 0 turns one glyph into two, the
// walk goes on with i = 1 and s = 2, and a record with sequence index 2 is the one that acts on
// input position 1.
int Context::findLookup(const int& position, const LookupsTable* lookups) const
{
    const int n = int(input.elements.size());
    if (position < 0 || position >= n)
        return -1;
    int i = 0, s = 0;
    while (i < n) {
        const int f = findSubstitution(s);
        const Lookup* l = lookupOf(f, lookups);
        // A position without a usable lookup passes through unchanged, so both counters move by
        // one.
        if (!l) {
            ++i;
            ++s;
            continue;
        }
        int32_t c = 0, q = 0;
        // A ligature is taken to consume the input from here to the end and to leave one glyph.
        if (l->lookupType == GSubLigature) {
            c = n - i;
            q = 1;
        } else if (!l->subtables.empty()) {
            l->subtables.front()->countSubstitutions(c, q);
        }
        // With nothing consumed, `i` would stay put and the loop would not end.
        if (c <= 0)
            return -1;
        if (position >= i && position < i + c)
            return f;
        s += q;
        i += c;
    }
    return -1;
}

// Fills `glyphs` with what the lookup called at this index accepts, gathered over its subtables.
// No record is still a success, with an empty set; false means that a record names a lookup that
// cannot be found, and then the set is left as it was.
bool Context::getDefaultInput(int sequenceIndex, std::set<unsigned>& glyphs, const LookupsTable* lookups) const
{
    const int f = findSubstitution(sequenceIndex);
    if (f == -1) {
        glyphs.clear();
        return true;
    }
    const Lookup* l = lookupOf(f, lookups);
    if (!l)
        return false;
    glyphs.clear();
    for (const LookupSubtable* st : l->subtables)
        st->fillSource(glyphs);
    return true;
}

// Builds the k-th sample run for the `j` input positions from `i`, taking the k-th glyph of each,
// or the last one where a position has fewer. Positions {a, b, c} and {x} with k = 2 give c x.
std::list<unsigned> Context::probe(int i, int j, uint32_t k, const LookupsTable* lookups) const
{
    std::list<unsigned> run;
    for (int l = 0; l < j; ++l) {
        const std::list<unsigned> glyphs = inputGlyphs(i + l, lookups);
        // An empty position adds nothing, so the run can be shorter than `j`; the check also keeps
        // `size() - 1` below from wrapping.
        if (glyphs.empty())
            continue;
        run.push_back(GlyphIDsArr::getGlyph(glyphs, int32_t(std::min<size_t>(k, glyphs.size() - 1))));
    }
    return run;
}

// Counts `i` itself and the later positions for which findLookup gives the same lookup.
int Context::runLength(int i, int f, const LookupsTable* lookups) const
{
    const int n = int(input.elements.size());
    int j = 1;
    for (int p = i + 1; p < n; ++p)
        if (findLookup(p, lookups) == f)
            ++j;
    return j;
}

bool Context::inlineTest(const LookupsTable* lookups) const
{
    // Only lookups that replace the glyphs they are given can be spelled out; a rule calling a
    // contextual lookup (or alternates, which no "by" can list) says what it does by the lookup's name.
    for (const SubstLookupRecord& r : records)
        if (const Lookup* l = lookupOf(r.lookupIndex, lookups))
            if (l->lookupType != GSubSingle && l->lookupType != GSubMultiple && l->lookupType != GSubLigature)
                return false;
    const int n = int(input.elements.size());
    // A feature-file substitution replaces one marked glyph run: one glyph, or several by one
    // ligature. Rules calling lookups at several runs only say what they do through lookup names.
    int runs = 0;
    for (int i = 0; i < n;) {
        const int f = findLookup(i, lookups);
        const Lookup* l = lookupOf(f, lookups);
        if (!l) {
            ++i;
            continue;
        }
        const int j = runLength(i, f, lookups);
        // A second run, or several positions under a lookup that is not a ligature, rules out the
        // inline form.
        if (++runs > 1 || (j > 1 && l->lookupType != GSubLigature))
            return false;
        const std::list<unsigned> glyphs = inputGlyphs(i, lookups);
        for (uint32_t k = 0; k < glyphs.size(); ++k) {
            const std::list<unsigned> run = probe(i, j, k, lookups);
            std::list<unsigned> out;
            // The lookup has to accept each sample and must not lengthen it. A multiple
            // substitution turning one glyph into two fails with 2 > 1, so the rule is written
            // with a lookup name.
            if (!l->doSubstitution(run, out, lookups, 0) || out.size() > run.size())
                return false;
        }
        i += j;
    }
    return true;
}

// A position outside the input gives an empty list.
std::list<unsigned> Context::inputGlyphs(int i, const LookupsTable* lookups) const
{
    const Coverage* c = at(input, i);
    if (!c)
        return {};
    std::set<unsigned> glyphs;
    // An empty coverage is written as the glyphs the called lookup accepts; they stand in for it.
    if (c->empty() && getDefaultInput(i, glyphs, lookups))
        return std::list<unsigned>(glyphs.begin(), glyphs.end());
    return c->glyphs();
}

// `i` must be a valid input position, as the coverage is used without a null check; the callers
// here loop from 0 to n - 1.
void Context::dumpInputCoverage(std::ostream& out, int i, const LookupsTable* lookups) const
{
    const Coverage* c = at(input, i);
    if (c->empty()) {
        Coverage::dumpFeaCoverageGlyphs(inputGlyphs(i, lookups), out, Auto, 0, 65535);
        return;
    }
    c->dumpFeaCoverage(out, Auto);
}

std::ostream& Context::dumpFea(std::ostream& out, TableType table, const LookupsTable* lookups,
                               const NamedLookupsMap* namedLookups, int indent) const
{
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0)));
    // A rule without records changes nothing where it matches, which feature syntax writes as
    // "ignore sub" or "ignore pos".
    if (records.empty())
        out << "ignore ";
    out << (table == GSUB ? "sub" : "pos");
    // Backtrack coverages are stored from the glyph nearest the input outwards, while feature text
    // follows reading order, hence the reverse walk.
    for (auto it = backtrack.elements.rbegin(); it != backtrack.elements.rend(); ++it)
        if (!(*it)->empty()) {
            out << ' ';
            (*it)->dumpFeaCoverage(out, Auto);
        }
    // Positioning and "ignore" rules have no "by" part, so they skip the inline test. Without
    // records the names form writes just the marked glyphs and their context.
    if (table == GPOS || records.empty())
        return dumpFeaLookupNamesSubst(out, table, lookups, namedLookups);
    if (input.elements.empty() || inlineTest(lookups))
        return dumpFeaDirectSubst(out, table, lookups);
    return dumpFeaLookupNamesSubst(out, table, lookups, namedLookups);
}

std::ostream& Context::dumpFeaDirectSubst(std::ostream& out, TableType table, const LookupsTable* lookups) const
{
    const int n = int(input.elements.size());
    int count = 0;
    bool ligature = false;
    for (int i = 0; i < n; ++i)
        if (const Lookup* l = lookupOf(findLookup(i, lookups), lookups)) {
            // Counts covered positions, not lookups: a ligature of f and i gives 2.
            ++count;
            ligature = ligature || (l->tableType == GSUB && l->lookupType == GSubLigature);
        }
    for (int i = 0; i < n; ++i) {
        out << ' ';
        dumpInputCoverage(out, i, lookups);
        // The quote marks the glyphs the rule acts on. If there are no records, the first position
        // is marked instead.
        if ((!records.empty() && findLookup(i, lookups) != -1) || (records.empty() && i == 0))
            out << '\'';
    }
    for (const Coverage* c : lookahead.elements)
        if (!c->empty()) {
            out << ' ';
            c->dumpFeaCoverage(out, Auto);
        }
    if (!records.empty()) {
        out << " by";
        for (int i = 0; i < n;) {
            const int f = findLookup(i, lookups);
            const Lookup* l = lookupOf(f, lookups);
            if (!l) {
                ++i;
                continue;
            }
            const int j = runLength(i, f, lookups);
            std::list<unsigned> result;
            const size_t size = inputGlyphs(i, lookups).size();
            // Substituting the samples one by one and joining the results keeps the output in the
            // order of the input glyphs. A single substitution on {a, b} collects the replacement
            // of a, then that of b.
            for (uint32_t k = 0; k < size; ++k) {
                std::list<unsigned> o;
                if (table == GSUB)
                    l->doSubstitution(probe(i, j, k, lookups), o, lookups, 0);
                result.splice(result.end(), o);
            }
            out << ' ';
            // For a ligature over several positions the samples stand for one replacement, so the
            // first result glyph is written and the loop ends. Other runs list their collected
            // results, and the walk moves on past the run.
            if (!(ligature && count >= 2)) {
                Coverage::dumpFeaCoverageGlyphs(result, out, Auto, 0, 65535);
                i += j;
                continue;
            }
            if (!result.empty())
                out << dumpFeaGlyphName(result.front());
            break;
        }
    }
    out << ";" << std::endl;
    return out;
}

std::ostream& Context::dumpFeaLookupNamesSubst(std::ostream& out, TableType table, const LookupsTable* lookups,
                                               const NamedLookupsMap* namedLookups) const
{
    const int n = int(input.elements.size());
    for (int i = 0; i < n; ++i) {
        out << ' ';
        dumpInputCoverage(out, i, lookups);
        // Each input position is marked, also those without a lookup, since an unmarked glyph
        // would be read as context.
        out << '\'';
        // The position is used directly as the sequence index here, unlike in the walk of
        // findLookup. A lookup that has no entry in `namedLookups` leaves its glyph marked but
        // without a name.
        const int f = findSubstitution(i);
        if (f != -1 && namedLookups) {
            auto it = namedLookups->find({int32_t(table), f});
            if (it != namedLookups->end()) {
                out << " lookup " << it->second.feaName;
                // The feature writer writes the lookups that rules name; the flag is its bookkeeping.
                const_cast<NamedLookup&>(it->second).referenced = true;
            }
        }
    }
    for (const Coverage* c : lookahead.elements)
        if (!c->empty()) {
            out << ' ';
            c->dumpFeaCoverage(out, Auto);
        }
    out << ";" << std::endl;
    return out;
}

void Context::dumpVOLTContext(const CoveragesList& left, const CoveragesList& right, volt::VoltContexts& contexts,
                              const volt::VoltGlyphNames* names, bool except)
{
    // An empty IN_CONTEXT would restrict nothing and is left out; an exception is written even
    // when both sides are empty.
    if (!except && left.elements.empty() && right.elements.empty())
        return;
    volt::VoltCoverages l, r;
    // `left` is stored nearest glyph first, like the backtrack, and is reversed into reading
    // order.
    for (auto it = left.elements.rbegin(); it != left.elements.rend(); ++it)
        l.push_back((*it)->dumpVOLTCoverage(names));
    for (const Coverage* c : right.elements)
        r.push_back(c->dumpVOLTCoverage(names));
    contexts.push_back(new volt::VoltContextDefinition(except ? "EXCEPT_CONTEXT" : "IN_CONTEXT", l, r, volt::Location()));
}

void Context::dumpVOLTComplexContext(volt::ComplexContextDefinition& definition, const LookupsTable* lookups,
                                     const volt::VoltGlyphNames* names) const
{
    for (const Coverage* c : input.elements)
        definition.inputs.push_back(c->dumpVOLTCoverage(names));
    for (const SubstLookupRecord& r : records) {
        const Lookup* l = lookupOf(r.lookupIndex, lookups);
        // A record whose lookup is not found keeps its place with an empty name, so the list still
        // matches the records one for one.
        definition.lookups.emplace_back(l ? l->name : std::string(), int(r.sequenceIndex));
    }
}

void Context::dumpVOLTLookups(const std::string& name, std::list<volt::LookupDefinition*>& out,
                              const LookupsTable* lookups, const volt::VoltGlyphNames* names,
                              volt::VoltDataEnginesOut& engines) const
{
    // The called lookup is written out under this rule's context, which is done for exactly one
    // record; rules with none or several add nothing to `out`.
    if (records.size() != 1)
        return;
    const Lookup* called = lookupOf(records.front().lookupIndex, lookups);
    if (!called)
        return;
    switch (called->lookupType) {
    case GSubContext:
    case GSubChainedContext:
    case GPosContext:
    case GPosChainedContext:
        // Lookups that are contextual themselves are not expanded, because the definitions below
        // come from dumpNonContextVOLT.
        return;
    default:
        break;
    }
    static const volt::DefaultVoltGlyphNames defaults;
    std::list<volt::LookupDefinition*> made;
    // `names` may be null; the default names then stand in, as this call takes a reference.
    called->dumpNonContextVOLT(name, made, names ? *names : defaults, engines);
    for (volt::LookupDefinition* d : made) {
        // Each definition owns its contexts, so every one gets a fresh statement.
        volt::VoltContexts contexts;
        dumpVOLTContext(backtrack, lookahead, contexts, names, false);
        d->setContextsList(contexts);
        contexts.clear();
        out.push_back(d);
    }
}

void Context::deleteGlyphs(const GlyphIDsSet& set)
{
    for (CoveragesList* l : {&backtrack, &lookahead, &input})
        for (Coverage* c : l->elements) {
            c->deleteGlyphs(set);
            // A rule with a position that no glyph can fill cannot match, so the whole context is
            // cleared. A coverage that was already empty has the same effect. The return has to
            // follow at once, because clear() empties the lists being walked.
            if (c->empty()) {
                clear();
                return;
            }
        }
}

bool Context::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    for (CoveragesList* l : {&backtrack, &lookahead, &input})
        for (Coverage* c : l->elements)
            changed = c->replaceGlyph(from, to) || changed;
    return changed;
}

bool Context::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (CoveragesList* l : {&backtrack, &lookahead, &input})
        for (Coverage* c : l->elements)
            changed = c->replaceGlyph(map) || changed;
    return changed;
}

void Context::deleteEmptyReferences(const LookupsTable* lookups)
{
    // Drops records whose lookup is no longer in the table, or all of them when there is no table.
    // The remaining records keep their sequence indices.
    records.remove_if([lookups](const SubstLookupRecord& r) {
        return !lookups || lookups->lookups.find(r.lookupIndex) == lookups->lookups.end();
    });
}

void Context::getUsedLookups(std::set<int32_t>& lookups) const
{
    for (const SubstLookupRecord& r : records)
        lookups.insert(r.lookupIndex);
}

// Adds to the set without clearing it. An empty input coverage contributes nothing, even though
// inputGlyphs would fill in the called lookup's glyphs for it.
void Context::getUsedGlyphs(GlyphIDsSet& set) const
{
    forEachCoverage(*this, [&set](const Coverage& c) { set.insert(c.glyphs().begin(), c.glyphs().end()); });
}

void Context::getUsedGroups(std::set<unsigned>& groups) const
{
    forEachCoverage(*this, [&groups](const Coverage& c) {
        if (c.isGroup())
            groups.insert(c.groupId);
    });
}

} // namespace otl
