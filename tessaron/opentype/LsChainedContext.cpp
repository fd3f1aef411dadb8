// Contextual subtables: formats 1 to 3 of both layouts read into rules, format 3 written, one rule
// per subtable once added to a lookup, feature text, VOLT import and glyph edits.
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/BinTablesToVoltDataWriter.h"
#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace otl {

namespace {

// Reading state for one getBinRules call. It keeps references to the lookup map and the glyph
// order, so it must not outlive them, and one budget is spent across all rules of the subtable. It
// is filled by brace initialization, so the order of the fields matters.
struct RuleReader {
    ot::Stream* s;
    const LookupIndexMap& lookupMap;
    const GlyphOrder& order;
    ReadBudget budget;

    // Reads a run of 16-bit values from the current stream position. The count is at most 65535,
    // which bounds the allocation made before the read is checked, and the single check after the
    // loop covers the whole run.
    std::vector<uint16_t> values(uint16_t count)
    {
        std::vector<uint16_t> v(count);
        for (uint16_t& x : v)
            x = s->us();
        checkRead(s);
        return v;
    }

    // Rule sets, rules and class sets may all be shared: every coverage counts against the budget.
    void add(Context& rule, CoveragesList& list, const std::list<unsigned>& glyphs)
    {
        // The extra 1 gives an empty coverage a cost too: 3 glyphs take 4 from the budget, none
        // take 1. Without it, rules made of empty coverages could be repeated for free.
        budget.take(glyphs.size() + 1);
        list.elements.push_back(rule.createCoverage(glyphs));
    }

    void records(Context& rule, uint16_t count)
    {
        for (uint32_t r = 0; r < count; ++r) {
            const uint16_t sequence = s->us();
            const uint16_t raw = s->us();
            checkRead(s);
            // The file's lookup number is translated here, so rules hold the index from lookupMap
            // and not the raw number. A number the map does not know ends the read with an
            // exception; the caller holds the unfinished rule in a unique_ptr, which then frees
            // it.
            auto it = lookupMap.find(raw);
            if (it == lookupMap.end())
                throw ot::Exception(21);
            rule.records.emplace_back(sequence, it->second);
        }
    }
};

void readCoverageAt(ot::Stream* s, uint32_t at, const GlyphOrder& order, std::list<unsigned>& glyphs)
{
    // Callers reuse one list for many coverages, so the glyphs of the previous one have to go
    // first.
    glyphs.clear();
    Coverage::getBinCoverage(glyphs, s, at, order);
}

} // namespace

// The rule list is first built on the link of the source and then filled by assignment.
LsChainedContext::LsChainedContext(const LsChainedContext& other)
    : LookupSubtable(other), rules(other.namedCoverages)
{
    rules = other.rules;
}

LsChainedContext& LsChainedContext::operator=(const LsChainedContext& other)
{
    // Only the two type fields and the rules are assigned. The namedCoverages link of the target
    // is not reassigned here, and assignment to itself is skipped.
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        rules = other.rules;
    }
    return *this;
}

// The list owns the new rule; the returned pointer is for filling it in and is dead once the rule
// is deleted or the list cleared.
Context* LsChainedContext::addContext()
{
    rules.elements.push_back(createContext());
    return rules.elements.back();
}

// Reads all three formats into rules of coverages. Offsets and counts are taken from the stream in
// file order before any seek, because reading a coverage, class table or rule moves the stream
// elsewhere. Each rule stays in a unique_ptr until complete, so a throw half way adds no partial
// rule.
void LsChainedContext::getBinRules(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap,
                                   const GlyphOrder& order, bool chained)
{
    RuleReader rd{s, lookupMap, order, ReadBudget()};
    s->seekg(offset);
    const uint16_t format = s->us();
    checkRead(s);
    if (format == 3) {
        std::unique_ptr<Context> rule(createContext());
        std::vector<uint16_t> back, in, ahead;
        uint16_t recordCount = 0;
        if (chained) {
            back = rd.values(s->us());
            in = rd.values(s->us());
            ahead = rd.values(s->us());
            recordCount = s->us();
        } else {
            // The plain layout puts both counts ahead of the coverage offsets, while the chained
            // one has a count before each array and the record count after the last.
            const uint16_t glyphCount = s->us();
            recordCount = s->us();
            in = rd.values(glyphCount);
        }
        checkRead(s);
        // The records follow the offset arrays directly, so they are read now, while the stream is
        // still there. The coverages come afterwards by seeking.
        rd.records(*rule, recordCount);
        std::list<unsigned> glyphs;
        for (auto* part : {&back, &in, &ahead}) {
            // The array's address tells which list its coverages belong to. In the plain layout
            // the backtrack and lookahead arrays are empty, so only the input is filled.
            CoveragesList& list = part == &back ? rule->backtrack : part == &in ? rule->input : rule->lookahead;
            for (uint16_t o : *part) {
                readCoverageAt(s, offset + o, order, glyphs);
                rd.add(*rule, list, glyphs);
            }
        }
        rules.elements.push_back(rule.release());
        return;
    }
    if (format != 1 && format != 2)
        throw ot::Exception(26);

    const uint16_t coverageOffset = s->us();
    ClassDefinitionTable backClasses(namedCoverages), inClasses(namedCoverages), aheadClasses(namedCoverages);
    uint16_t classOffsets[3] = {0, 0, 0};
    // Chained format 2 stores the class table offsets in the order backtrack, input, lookahead.
    // The plain form has just the input offset, and the loop from 1 to 2 puts it into slot 1, so
    // later code uses the same slot for both.
    if (format == 2)
        for (int i = chained ? 0 : 1; i < (chained ? 3 : 2); ++i)
            classOffsets[i] = s->us();
    const std::vector<uint16_t> sets = rd.values(s->us());
    std::list<unsigned> first;
    readCoverageAt(s, offset + coverageOffset, order, first);
    // Format 1 pairs rule sets with coverage glyphs by position. The equal counts demanded here
    // are what keeps the firstGlyph iterator below inside its list.
    if (format == 1 && sets.size() != first.size())
        throw ot::Exception(27);
    if (format == 2) {
        if (chained) {
            backClasses.getBin(s, offset + classOffsets[0], order);
            aheadClasses.getBin(s, offset + classOffsets[2], order);
        }
        inClasses.getBin(s, offset + classOffsets[1], order);
    }
    std::list<unsigned> zeroClass;
    bool zeroMade = false;
    // Turns one stored rule value into glyphs: in format 1 it is a glyph index and gives a list of
    // one, in format 2 it is a class number and gives the members of that class.
    auto glyphsOf = [&](const ClassDefinitionTable& t, uint16_t v) -> std::list<unsigned> {
        if (format == 1)
            return {order.glyphIDByIndex(v)};
        return t.getClassGlyphs(v);
    };

    auto firstGlyph = first.begin();
    for (size_t k = 0; k < sets.size(); ++k) {
        std::list<unsigned> firstInput;
        if (format == 1) {
            firstInput.push_back(*firstGlyph++);
        } else {
            // In format 2 a zero offset marks a class that starts no rule. The index k still
            // advances, since it is the class number.
            if (!sets[k])
                continue;
            // A class definition does not list its class 0, which by the OpenType rule takes every
            // glyph given no other class. Its first glyphs are therefore worked out from the
            // coverage instead of being looked up.
            if (k == 0) {
                if (!zeroMade)
                    inClasses.makeZeroClass(first, zeroClass);
                zeroMade = true;
                firstInput = zeroClass;
            } else {
                firstInput = inClasses.getClassGlyphs(uint16_t(k));
            }
        }
        // Offsets nest: a set counts from the subtable, a rule from its set. With the subtable at
        // 100, a set offset of 20 and a rule offset of 6, the rule is read at 126.
        const uint32_t setAt = offset + sets[k];
        s->seekg(setAt);
        const std::vector<uint16_t> ruleOffsets = rd.values(s->us());
        for (uint16_t ro : ruleOffsets) {
            s->seekg(setAt + ro);
            std::unique_ptr<Context> rule(createContext());
            if (chained) {
                for (uint16_t v : rd.values(s->us()))
                    rd.add(*rule, rule->backtrack, glyphsOf(backClasses, v));
                const uint16_t inputCount = s->us();
                rd.add(*rule, rule->input, firstInput);
                // The stored count includes the first glyph, which is not repeated in the rule
                // since the set already implies it. A count of 3 reads two values and gives three
                // input coverages. A count of 0 is caught because 0 - 1 would wrap to 65535.
                for (uint16_t v : rd.values(inputCount ? uint16_t(inputCount - 1) : 0))
                    rd.add(*rule, rule->input, glyphsOf(inClasses, v));
                for (uint16_t v : rd.values(s->us()))
                    rd.add(*rule, rule->lookahead, glyphsOf(aheadClasses, v));
                rd.records(*rule, s->us());
            } else {
                const uint16_t inputCount = s->us();
                // Here the record count comes before the input values, so it is kept until they
                // have been read.
                const uint16_t recordCount = s->us();
                rd.add(*rule, rule->input, firstInput);
                for (uint16_t v : rd.values(inputCount ? uint16_t(inputCount - 1) : 0))
                    rd.add(*rule, rule->input, glyphsOf(inClasses, v));
                rd.records(*rule, recordCount);
            }
            rules.elements.push_back(rule.release());
        }
    }
}

void LsChainedContext::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order)
{
    getBinRules(s, offset, lookupMap, order, true);
}

void LsContext::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order)
{
    getBinRules(s, offset, lookupMap, order, false);
}

// Writes the one rule of the subtable as format 3; with no rule or several, nothing is written.
// Offsets go out as zeros first and are patched once the coverage each points to has been placed
// behind the records.
void LsChainedContext::dumpBinRule(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                                   bool chained) const
{
    const Context* rule = single();
    if (!rule)
        return;
    std::vector<uint16_t> records;
    // Lookup indices are turned into table numbers before the first write, so an unknown lookup
    // throws without leaving half a subtable in the stream.
    for (const SubstLookupRecord& r : rule->records) {
        auto it = lookupMap.find(r.lookupIndex);
        if (it == lookupMap.end())
            throw ot::Exception(21);
        records.push_back(r.sequenceIndex);
        records.push_back(it->second);
    }
    const uint32_t start = currentWritePos(s);
    std::vector<std::pair<uint32_t, const Coverage*>> placeholders;
    // Writes a zero per coverage and remembers its position and coverage, in the order in which
    // the coverages are later written.
    auto slots = [&](const CoveragesList& list) {
        for (const Coverage* c : list.elements) {
            placeholders.emplace_back(currentWritePos(s), c);
            s->us(0);
        }
    };
    s->us(3);
    if (chained) {
        s->us(uint16_t(rule->backtrack.elements.size()));
        slots(rule->backtrack);
        s->us(uint16_t(rule->input.elements.size()));
        slots(rule->input);
        s->us(uint16_t(rule->lookahead.elements.size()));
        slots(rule->lookahead);
        // The vector holds two entries per record, sequence index and lookup number, hence the
        // halving: 6 entries are 3 records.
        s->us(uint16_t(records.size() / 2));
    } else {
        s->us(uint16_t(rule->input.elements.size()));
        s->us(uint16_t(records.size() / 2));
        slots(rule->input);
    }
    for (uint16_t v : records)
        s->us(v);
    for (const auto& p : placeholders) {
        std::vector<uint16_t> indices;
        for (unsigned g : p.second->glyphs())
            indices.push_back(order.indexByGlyphID(g));
        // A binary coverage needs ascending glyph indices without repeats, and the rule's own list
        // promises neither: 9, 4, 9 is written as 4, 9.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        dumpCurrentOffset(s, start, p.first);
        Coverage::dumpBinCoverage(s, indices);
    }
}

void LsChainedContext::dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                               uint16_t) const
{
    dumpBinRule(s, lookupMap, order, true);
}

void LsContext::dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order, uint16_t) const
{
    dumpBinRule(s, lookupMap, order, false);
}

// Splits a subtable read with several rules into one subtable per rule, in the same order, and
// empties this one. The new subtables are handed over through pieces. With fewer than two rules
// nothing changes and the result is false.
bool LsChainedContext::rewriteReading(std::list<LookupSubtable*>& pieces)
{
    if (rules.elements.size() < 2)
        return false;
    for (const Context* rule : rules.elements) {
        // The factory gets this object's own types, so a GPOS subtable is split into GPOS
        // subtables. The cast relies on the factory giving a class derived from this one for them.
        auto* piece = static_cast<LsChainedContext*>(Lookup::createSubtable(tableType, lookupType, namedCoverages));
        piece->addContext();
        *piece->rules.elements.back() = *rule;
        pieces.push_back(piece);
    }
    rules.clear();
    return true;
}

void LsChainedContext::dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                               int32_t indent) const
{
    for (const Context* rule : rules.elements)
        rule->dumpFea(out, tableType, lookups, namedLookups, indent);
}

void LsChainedContext::deleteGlyphs(const GlyphIDsSet& set)
{
    for (auto it = rules.elements.begin(); it != rules.elements.end();) {
        (*it)->deleteGlyphs(set);
        // A rule with no input left has nothing to match, so it is freed and taken out. The erase
        // returns the next element, which is why the loop header does not advance.
        if ((*it)->input.elements.empty()) {
            delete *it;
            it = rules.elements.erase(it);
        } else {
            ++it;
        }
    }
}

bool LsChainedContext::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    // The call stands before `|| changed` on purpose: the other way round, the first change would
    // short-circuit and leave the later rules unedited.
    for (Context* rule : rules.elements)
        changed = rule->replaceGlyph(from, to) || changed;
    return changed;
}

bool LsChainedContext::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (Context* rule : rules.elements)
        changed = rule->replaceGlyph(map) || changed;
    return changed;
}

void LsChainedContext::deleteEmptyReferences(const LookupsTable* lookups)
{
    // Acts only on a subtable with exactly one rule. If dropping references leaves that rule
    // without input, the rule goes too and the subtable becomes empty.
    if (rules.elements.size() != 1)
        return;
    Context* rule = rules.elements.front();
    rule->deleteEmptyReferences(lookups);
    if (rule->input.elements.empty())
        rules.clear();
}

void LsChainedContext::getUsedGlyphs(GlyphIDsSet& set) const
{
    if (const Context* rule = single())
        rule->getUsedGlyphs(set);
}

void LsChainedContext::getUsedLookups(std::set<int32_t>& lookups) const
{
    if (const Context* rule = single())
        rule->getUsedLookups(lookups);
}

void LsChainedContext::getUsedGroups(std::set<unsigned>& groups) const
{
    if (const Context* rule = single())
        rule->getUsedGroups(groups);
}

namespace {

// Gives the glyph ids of a VOLT element. With a names object the work is left to it; without one,
// each name of the element's glyph set is looked up in the global name table, and a null element
// gives no ids.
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

void appendCoverage(CoveragesList& list, const std::list<unsigned>& glyphs)
{
    auto* c = new Coverage(list.namedCoverages);
    c->set(glyphs);
    list.elements.push_back(c);
}

} // namespace

// Merges all mappings position by position into one input sequence. Mappings from `a b` and from
// `c` give the coverages {a, c} and {b}. The ordered map keeps positions in sequence and the sets
// drop repeated glyphs. Mappings without a source are passed over.
bool LsChainedContext::makeInputForVoltContextLookup(const volt::SubstitutionDefinition& definition,
                                                     CoveragesList& input, const volt::VoltGlyphNames* names)
{
    std::map<size_t, std::set<unsigned>> positions;
    for (const auto& pair : definition.mapping) {
        if (!pair.first)
            continue;
        size_t e = 0;
        for (const volt::VoltCoverageElem* element : pair.first->items) {
            const std::list<unsigned> ids = voltIds(element, names);
            positions[e].insert(ids.begin(), ids.end());
            ++e;
        }
    }
    for (const auto& p : positions)
        appendCoverage(input, std::list<unsigned>(p.second.begin(), p.second.end()));
    return true;
}

bool LsChainedContext::makeInputForVoltContextLookup(const volt::PositionDefinition& definition,
                                                     CoveragesList& input, const volt::VoltGlyphNames* names)
{
    if (auto* single = dynamic_cast<const volt::PositionAdjustSingleDefinition*>(&definition)) {
        // A single adjustment acts on one glyph, so the glyphs of all its entries share one input
        // position.
        std::list<unsigned> all;
        for (const auto& a : single->adjustments)
            all.splice(all.end(), voltIds(a.first, names));
        appendCoverage(input, all);
        return true;
    }
    if (auto* pair = dynamic_cast<const volt::PositionAdjustPairDefinition*>(&definition)) {
        for (const volt::VoltCoverage* c : pair->firstCoverages)
            appendCoverage(input, voltIds(c, names));
        return true;
    }
    if (auto* attach = dynamic_cast<const volt::PositionAttachDefinition*>(&definition)) {
        appendCoverage(input, voltIds(attach->coverage, names));
        return true;
    }
    if (auto* cursive = dynamic_cast<const volt::PositionAttachCursiveDefinition*>(&definition)) {
        for (const volt::VoltCoverage* c : cursive->entryCoverages)
            appendCoverage(input, voltIds(c, names));
        return true;
    }
    return false;
}

bool LsChainedContext::makeInputForVoltContextLookup(const volt::LookupDefinition* definition, CoveragesList& input,
                                                     const volt::VoltGlyphNames* names)
{
    if (!definition)
        return false;
    // A substitution takes precedence over a position when both are set. With neither, or with no
    // definition, input stays as it was and the result is false.
    if (definition->substitution)
        return makeInputForVoltContextLookup(*definition->substitution, input, names);
    if (definition->position)
        return makeInputForVoltContextLookup(*definition->position, input, names);
    return false;
}

void LsChainedContext::getVOLT(const volt::LookupDefinition* definition, int lookupIndex,
                               const volt::VoltGlyphNames* names)
{
    CoveragesList input(namedCoverages);
    makeInputForVoltContextLookup(definition, input, names);
    bool called = false;
    if (definition)
        for (const volt::VoltContextDefinition* c : definition->contexts) {
            Context* rule = addContext();
            // Backtrack coverages are stored nearest glyph first, so the left context is walked
            // from its end: a left context of `a b` becomes b, a.
            for (auto it = c->left.rbegin(); it != c->left.rend(); ++it)
                appendCoverage(rule->backtrack, voltIds(*it, names));
            for (const volt::VoltCoverage* r : c->right)
                appendCoverage(rule->lookahead, voltIds(r, names));
            rule->input = input;
            // An excepted context gets a rule without records. It matches and does nothing, and
            // since the first matching rule ends the search, later rules are not tried at that
            // place.
            if (c->kind != "EXCEPT_CONTEXT") {
                rule->records.emplace_back(0, lookupIndex);
                called = true;
            }
        }
    // When no context called the lookup, because there were none or all were exceptions, this last
    // rule applies it wherever the input matches. It has to come after the exceptions, or it would
    // match before them.
    if (!called) {
        Context* rule = addContext();
        rule->input = input;
        rule->records.emplace_back(0, lookupIndex);
    }
}

void LsChainedContext::dumpVOLT(const std::string& name, int&, std::list<volt::LookupDefinition*>& out,
                                const LookupsTable* lookups, const volt::VoltGlyphNames* names,
                                volt::VoltDataEnginesOut& engines) const
{
    for (const Context* rule : rules.elements)
        rule->dumpVOLTLookups(name, out, lookups, names, engines);
}

void LsChainedContext::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    // The dump is made from what LayoutTtxDecoder::compile produces for this subtable, not from
    // the rules directly. The flag passed on tells GSUB from GPOS, as the GPOS class inherits this
    // method.
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.chainContext(index, tableType == GSUB);
}

void LsContext::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.context(index, tableType == GSUB);
}

} // namespace otl
