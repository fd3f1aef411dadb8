// Multiple and alternate substitution: the shared binary form and feature driver, their own rules,
// checks, glyph edits, names for unnamed sequence glyphs and VOLT conversions.
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <unordered_map>

namespace otl {

// Stores one-to-many rules as two parallel lists: the covered glyph at position i is replaced by
// element i of sequences. LsAlternate keeps its alternate sets in the same storage and replaces
// the steps where a choice differs from a sequence. Rules come in from a binary stream or VOLT
// mappings and go out as binary, feature text, XML or VOLT. Edits must keep both lists in step, so
// the delete methods drop a glyph together with its sequence. A binary read can leave the coverage
// longer than the sequences, so code that pairs them tests for a missing sequence or stops at the
// shorter list.
LsMultiple::LsMultiple(NamedCoverages** link) : LsMultiple(link, GSubMultiple) {}

LsMultiple::LsMultiple(NamedCoverages** link, LookupType type)
    : LookupSubtable(GSUB, type, link), coverage(link), sequences(link)
{
}

LsMultiple::LsMultiple(const LsMultiple& other)
    : LookupSubtable(other), coverage(other.namedCoverages), sequences(other.namedCoverages)
{
    *this = other;
}

// namedCoverages is not assigned here, so the target keeps its own link. The copy constructor
// fills its members through this operator, so a new field must be added here to be copied.
LsMultiple& LsMultiple::operator=(const LsMultiple& other)
{
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        coverage = other.coverage;
        sequences = other.sequences;
    }
    return *this;
}

// Walks the list from its start, so the cost grows with i. Null means that the covered glyph has
// no sequence; the returned object still belongs to the list.
const Coverage* LsMultiple::sequence(size_t i) const
{
    if (i >= sequences.elements.size())
        return nullptr;
    auto it = sequences.elements.begin();
    std::advance(it, i);
    return *it;
}

// Accepts format 1 only. Sequences are appended, so the list must be empty beforehand or positions
// would no longer match the new coverage.
void LsMultiple::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    // Sequences may share one table: their glyphs count against the budget.
    ReadBudget budget;
    s->seekg(offset);
    if (s->us() != 1)
        throw ot::Exception(26);
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> glyphs;
    Coverage::getBinCoverage(glyphs, s, offset + coverageOffset, order);
    coverage.set(glyphs);
    // Reading the coverage moved the stream. The count follows the format and the coverage offset,
    // two bytes each, hence offset + 4.
    s->seekg(offset + 4);
    const uint16_t count = s->us();
    // Fewer sequences than covered glyphs are accepted; more are refused, because the extra ones
    // would have no glyph to replace.
    if (count > glyphs.size())
        throw ot::Exception(27);
    // All offsets are read first, since following one moves the stream away from the array.
    std::vector<uint16_t> offsets(count);
    for (uint16_t i = 0; i < count; ++i)
        offsets[i] = s->us();
    checkRead(s);
    for (uint16_t off : offsets) {
        s->seekg(offset + off);
        const uint16_t n = s->us();
        budget.take(n);
        std::list<unsigned> seq;
        for (uint16_t k = 0; k < n; ++k)
            seq.push_back(order.glyphIDByIndex(s->us()));
        checkRead(s);
        Coverage* c = new Coverage(namedCoverages);
        c->set(seq);
        sequences.elements.push_back(c);
    }
}

void LsMultiple::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t) const
{
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(coverage.size(), sequences.elements.size()));
    std::vector<uint16_t> indices;
    std::vector<const Coverage*> seqs;
    auto g = coverage.glyphs().begin();
    auto q = sequences.elements.begin();
    for (uint16_t i = 0; i < n; ++i, ++g, ++q) {
        indices.push_back(order.indexByGlyphID(*g));
        seqs.push_back(*q);
    }
    // A coverage table lists glyph indices in ascending order, and the sequences must follow the
    // same order. p holds the old positions: indices 40, 12, 25 give p = 1, 2, 0, so the sequence
    // of glyph 12 is written first.
    const std::vector<uint16_t> p = sortIndices(indices);
    const uint32_t start = currentWritePos(s);
    s->us(1);
    // Placeholder for the coverage offset, filled at start + 2 once the sequences are written and
    // the position is known.
    s->us(0);
    s->us(n);
    const uint32_t offsets = currentWritePos(s);
    for (uint16_t i = 0; i < n; ++i)
        s->us(0);
    // Each slot is filled just before its sequence is written, with the distance from start. With
    // three rules the header takes 6 + 3 * 2 = 12 bytes, so the first slot gets 12.
    for (uint16_t j = 0; j < n; ++j) {
        dumpCurrentOffset(s, start, offsets + 2u * j);
        const Coverage& seq = *seqs[p[j]];
        s->us(static_cast<uint16_t>(seq.size()));
        for (unsigned id : seq.glyphs())
            s->us(order.indexByGlyphID(id));
    }
    dumpCurrentOffset(s, start, start + 2);
    std::vector<uint16_t> sorted;
    for (uint16_t i : p)
        sorted.push_back(indices[i]);
    Coverage::dumpBinCoverage(s, sorted);
}

void LsMultiple::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    // Problems are collected before any rule is written, keyed by rule index, because they decide
    // which records are commented out.
    ProblemsMap errors;
    checkRules(errors);
    const size_t m = coverage.size();
    // A rule with one output glyph reads like a single substitution, so the first rule with two or
    // more is written ahead of the others. Sequence sizes 1, 1, 3, 2 give the order 2, 0, 1, 3; if
    // no rule qualifies, rule 0 stays first.
    size_t first = 0;
    for (size_t i = 0; i < m; ++i) {
        const Coverage* seq = sequence(i);
        if (seq && seq->size() > 1) {
            first = i;
            break;
        }
    }
    dumpFeaRecord(out, static_cast<uint16_t>(first), dumpFeaIsRuleCommented(out, uint16_t(first), errors), indent);
    auto g = coverage.glyphs().begin();
    for (size_t j = 0; j < m; ++j, ++g) {
        if (j == first)
            continue;
        const Coverage* seq = sequence(j);
        // A covered glyph without a sequence (a short binary subtable) has no rule to write.
        if (!seq)
            break;
        const bool commented = dumpFeaIsRuleCommented(out, uint16_t(j), errors);
        dumpFeaRecord(out, *g, *seq, commented, indent);
    }
}

void LsMultiple::dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const
{
    const Coverage* seq = sequence(index);
    if (!seq || index >= coverage.size()) {
        ts::eLog << "Layout exception: " << indexMessage() << std::endl;
        return;
    }
    dumpFeaRecord(out, coverage.getGlyph(index), *seq, commented, indent);
}

void LsMultiple::dumpFeaRecord(std::ostream& out, unsigned glyph, const GlyphIDsArr& seq, bool commented,
                               int32_t indent) const
{
    // The mark precedes the indent, so the whole rule becomes a comment in the feature text.
    if (commented)
        out << "# ";
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "sub " << dumpFeaGlyphName(glyph) << " by ";
    Coverage::dumpFeaCoverageGlyphs(seq.glyphs(), out, Never, 0, 65535);
    out << ";" << std::endl;
}

// The first rule for a glyph stays unmarked: coverage 5, 8, 5 marks only index 2.
void LsMultiple::checkDuplicateRules(ProblemsMap& errors) const
{
    std::set<unsigned> seen;
    int32_t i = 0;
    for (unsigned g : coverage.glyphs()) {
        if (!seen.insert(g).second)
            errors[i].insert(DuplicateMultipleSubstitutionSource);
        ++i;
    }
}

void LsMultiple::checkRulesConsistency(ProblemsMap& errors) const
{
    int32_t i = 0;
    for (const Coverage* seq : sequences.elements) {
        if (seq->size() <= 1)
            errors[i].insert(OnlyGlyphInMultipleSequence);
        ++i;
    }
}

// A rule goes when its covered glyph or any glyph of its sequence is in the set. Deleting x from
// "a by x y" and "b by z" leaves only "b by z".
void LsMultiple::deleteGlyphs(const GlyphIDsSet& set)
{
    std::list<unsigned> kept;
    bool removed = false;
    auto q = sequences.elements.begin();
    for (unsigned g : coverage.glyphs()) {
        const bool hasSeq = q != sequences.elements.end();
        const bool hit = set.contains(g) || (hasSeq && std::any_of((*q)->glyphs().begin(), (*q)->glyphs().end(),
                                                                   [&set](unsigned x) { return set.contains(x); }));
        if (hit) {
            removed = true;
            if (hasSeq) {
                delete *q;
                // erase returns the next sequence, so q stays level with the coverage loop without
                // an increment.
                q = sequences.elements.erase(q);
            }
            continue;
        }
        kept.push_back(g);
        if (hasSeq)
            ++q;
    }
    if (removed)
        coverage.set(kept);
}

bool LsMultiple::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = coverage.replaceGlyph(from, to);
    // The call stands before || so that it runs for each sequence; the other order would skip
    // replacements once changed is true.
    for (Coverage* c : sequences.elements)
        changed = c->replaceGlyph(from, to) || changed;
    return changed;
}

bool LsMultiple::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = coverage.replaceGlyph(map);
    for (Coverage* c : sequences.elements)
        changed = c->replaceGlyph(map) || changed;
    return changed;
}

void LsMultiple::getUsedGlyphs(GlyphIDsSet& set) const
{
    auto q = sequences.elements.begin();
    for (unsigned g : coverage.glyphs()) {
        set.insert(g);
        if (q != sequences.elements.end()) {
            set.insert((*q)->glyphs().begin(), (*q)->glyphs().end());
            ++q;
        }
    }
}

void LsMultiple::getUsedGroups(std::set<unsigned>& groups) const
{
    if (coverage.isGroup())
        groups.insert(coverage.groupId);
    for (const Coverage* c : sequences.elements)
        if (c->isGroup())
            groups.insert(c->groupId);
}

// The subtable is const and keeps the old glyph ids; remap records old to new ids for those who
// hold them.
void LsMultiple::generateGlyphNames(const std::string& suffix, ts::Font* font, std::map<unsigned, unsigned>& remap) const
{
    if (!font)
        return;
    auto q = sequences.elements.begin();
    for (auto g = coverage.glyphs().begin(); g != coverage.glyphs().end() && q != sequences.elements.end(); ++g, ++q) {
        // The source may itself have been renamed earlier while the coverage still holds its old
        // id, so the lookup goes through remap.
        const ts::Glyph* source = findRemappedNameId(font, *g, remap);
        if (!source || source->noGoodName())
            continue;
        const std::string& n = source->name;
        // Splits the source name at its first dot. With suffix "ccmp", the second glyph made from
        // "f_i.alt" becomes "f_i.2alt.ccmp", and from plain "f_i" it becomes "f_i.2.ccmp".
        const size_t dot = n.find('.');
        const std::string base = n.substr(0, dot);
        const std::string rest = dot == std::string::npos ? std::string() : n.substr(dot + 1);
        int k = 0;
        for (unsigned id : (*q)->glyphs()) {
            // Counted before the checks, so the number is the glyph's place in the sequence even
            // when earlier glyphs are skipped.
            ++k;
            ts::Glyph* target = font->findNameID(id);
            if (!target || !target->noGoodName())
                continue;
            const std::string candidate = base + "." + std::to_string(k) + rest + "." + suffix;
            if (font->findName(candidate, false, false))
                continue;
            // Both maps are keyed by values that setName changes, so the old entries go first and
            // the new ones follow the rename. The old id must also be saved before it, as the key
            // for remap.
            font->glyphsByName.erase(target->name);
            font->glyphsByNameID.erase(target->nameID);
            const unsigned oldId = target->nameID;
            target->setName(candidate);
            remap[oldId] = target->nameID;
            font->glyphsByName[target->name] = target;
            font->glyphsByNameID[target->nameID] = target;
        }
    }
}

void LsMultiple::countSubstitutions(int32_t& in, int32_t& out) const
{
    in = 1;
    // The first sequence stands for the whole subtable: sizes 3 and 2 report 3.
    out = sequences.elements.empty() ? 0 : int32_t(sequences.elements.front()->size());
}

// Returns the number of glyphs added to output and moves pos past one input glyph. For a glyph
// without a rule, pos and output stay untouched.
int32_t LsMultiple::doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable*,
                                   int32_t& pos) const
{
    const int32_t k = coverage.findGlyph(GlyphIDsArr::getGlyph(input, pos));
    const Coverage* seq = k < 0 ? nullptr : sequence(size_t(k));
    if (!seq)
        return 0;
    seq->addTo(output);
    ++pos;
    return int32_t(seq->size());
}

// Turns one VOLT mapping into parallel sources and sequences. sequences is cleared but sources is
// appended to, so a caller can gather several mappings. On false, sources is unchanged; on true,
// the caller takes over the new Coverage objects.
bool LsMultiple::VOLT_oneToManySubstitution(const volt::VoltCoverage* input, const volt::VoltCoverage& output,
                                            std::list<unsigned>& sources, std::vector<Coverage*>& sequences,
                                            const volt::VoltGlyphNames& names, NamedCoverages** link)
{
    sequences.clear();
    std::list<unsigned> in;
    const int nS = input ? names.getGlyphIds(input, in) : 0;
    // Becomes the size of the first output group with two or more glyphs, and stays 1 if there is
    // none.
    int a = 1;
    for (const volt::VoltCoverageElem* e : output.items)
        if (e && e->getElemType() == 1 && a == 1) {
            const int c = int(e->glyphSet().size());
            if (c >= 2)
                a = c;
        }
    if (nS >= 2 && a >= 2 && a != nS)
        return false;
    // Without an input glyph there is nothing to repeat.
    if (nS == 0)
        return false;
    // Three inputs without such a group give three rules; one input with a group of four gives
    // four rules, with the input repeated as the source of each.
    const int n = (nS >= 2 && a == 1) ? nS : a;
    std::vector<std::list<unsigned>> built(static_cast<size_t>(n));
    if (nS >= 2)
        sources.insert(sources.end(), in.begin(), in.end());
    else
        sources.insert(sources.end(), size_t(n), in.front());
    // A group hands its k-th glyph to rule k, while other elements go to all rules. Inputs a, b
    // with the group x, y followed by z give "a by x z" and "b by y z".
    for (const volt::VoltCoverageElem* e : output.items) {
        if (!e)
            continue;
        std::list<unsigned> ids;
        names.getGlyphIds(e, ids);
        if (e->getElemType() == 1) {
            size_t k = 0;
            // A later group longer than the rules gives its extra glyphs to no rule.
            for (auto it = ids.begin(); it != ids.end() && k < built.size(); ++it, ++k)
                built[k].push_back(*it);
        } else {
            for (auto& b : built)
                b.insert(b.end(), ids.begin(), ids.end());
        }
    }
    for (const auto& b : built) {
        Coverage* c = new Coverage(link);
        c->set(b);
        sequences.push_back(c);
    }
    return true;
}

void LsMultiple::getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names)
{
    std::list<unsigned> sources;
    for (const auto& p : definition.mapping) {
        if (!p.second)
            continue;
        std::vector<Coverage*> made;
        // A refused mapping adds neither sources nor sequences, which keeps both lists aligned.
        if (VOLT_oneToManySubstitution(p.first, *p.second, sources, made, names, namedCoverages))
            sequences.elements.insert(sequences.elements.end(), made.begin(), made.end());
    }
    coverage.set(sources);
}

void LsMultiple::dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const
{
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(coverage.size(), sequences.elements.size()));
    auto g = coverage.glyphs().begin();
    auto q = sequences.elements.begin();
    for (uint16_t i = 0; i < n; ++i, ++g, ++q) {
        auto* from = new volt::VoltCoverage;
        from->items.push_back(new volt::VoltGlyphName(names.getGlyphName(*g)));
        auto* to = new volt::VoltCoverage;
        for (unsigned id : (*q)->glyphs())
            to->items.push_back(new volt::VoltGlyphName(names.getGlyphName(id)));
        // The new objects are handed to the definition and not deleted here.
        definition.mapping.emplace_back(from, to);
    }
}

LsAlternate::LsAlternate(NamedCoverages** link) : LsMultiple(link, GSubAlternate) {}

void LsAlternate::dumpFeaRecord(std::ostream& out, unsigned glyph, const GlyphIDsArr& set, bool commented,
                                int32_t indent) const
{
    if (commented)
        out << "# ";
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "sub " << dumpFeaGlyphName(glyph)
        << " from ";
    // Feature syntax takes the alternates as a glyph class, as in "sub a from [b c];", unlike the
    // plain glyph list after "by".
    set.dumpFeaCoverage(out, Always);
    out << ";" << std::endl;
}

// Unlike a sequence, an alternate set survives the loss of a member: deleting b from "a from [b
// c]" leaves "a from [c]". The rule goes when a itself is deleted or no alternate remains.
void LsAlternate::deleteGlyphs(const GlyphIDsSet& set)
{
    std::list<unsigned> kept;
    bool removed = false;
    auto q = sequences.elements.begin();
    for (unsigned g : coverage.glyphs()) {
        const bool hasSet = q != sequences.elements.end();
        if (set.contains(g)) {
            removed = true;
            if (hasSet) {
                delete *q;
                q = sequences.elements.erase(q);
            }
            continue;
        }
        if (hasSet) {
            std::list<unsigned> alternates = (*q)->glyphs();
            // The otl:: prefix is needed because the member of the same name hides the free
            // function.
            otl::deleteGlyphs(alternates, set);
            (*q)->set(alternates);
            if (alternates.empty()) {
                removed = true;
                delete *q;
                q = sequences.elements.erase(q);
                continue;
            }
            ++q;
        }
        kept.push_back(g);
    }
    if (removed)
        coverage.set(kept);
}

int32_t LsAlternate::doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable*,
                                    int32_t& pos) const
{
    const int32_t k = coverage.findGlyph(GlyphIDsArr::getGlyph(input, pos));
    const Coverage* set = k < 0 ? nullptr : sequence(size_t(k));
    // An empty alternate set offers nothing to choose: the glyph is not substituted.
    if (!set || set->empty())
        return 0;
    // With no user to choose, the first alternate is taken.
    output.push_back(set->getGlyph(0));
    ++pos;
    return 1;
}

// Gathers pairs by source glyph: a to b, a to c and d to e become the set b, c for a and the set e
// for d. Sources and targets are matched by position in the flattened lists.
void LsAlternate::getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names)
{
    std::list<unsigned> s, t;
    for (const auto& p : definition.mapping) {
        names.getGlyphIds(p.first, s);
        names.getGlyphIds(p.second, t);
    }
    std::unordered_map<unsigned, std::list<unsigned>> alternates;
    const uint16_t n = static_cast<uint16_t>(std::min(s.size(), t.size()));
    auto a = s.begin();
    auto b = t.begin();
    for (uint16_t k = 0; k < n; ++k, ++a, ++b)
        alternates[*a].push_back(*b);
    // Walking s again, not the unordered map, gives the coverage the order in which sources first
    // appear; met skips repeats.
    std::set<unsigned> met;
    for (unsigned g : s) {
        if (!met.insert(g).second)
            continue;
        coverage.addGlyph(g);
        Coverage* c = new Coverage(namedCoverages);
        c->set(alternates[g]);
        sequences.elements.push_back(c);
    }
}

// Writes one mapping per alternate, so "a from [b c]" becomes a to b and a to c, which getVOLT
// gathers into one set again.
void LsAlternate::dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const
{
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(coverage.size(), sequences.elements.size()));
    auto g = coverage.glyphs().begin();
    auto q = sequences.elements.begin();
    for (uint16_t i = 0; i < n; ++i, ++g, ++q)
        for (unsigned id : (*q)->glyphs()) {
            auto* from = new volt::VoltCoverage;
            from->items.push_back(new volt::VoltGlyphName(names.getGlyphName(*g)));
            auto* to = new volt::VoltCoverage;
            to->items.push_back(new volt::VoltGlyphName(names.getGlyphName(id)));
            definition.mapping.emplace_back(from, to);
        }
}

void LsMultiple::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    // The decoder prints from the compiled subtable, not from the lists held here.
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.sequenceSubst(index, false);
}

void LsAlternate::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.sequenceSubst(index, true);
}

} // namespace otl
