// Ligature substitution: the binary form with longer ligatures ahead of those they extend, feature
// text, checks, glyph edits, names for nameless ligatures, glyph runs and VOLT.
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cstdio>

namespace otl {

namespace {

// Maps the table's own no-code value to -1, so that callers can test one signed value.
int32_t uncOf(const std::string& name)
{
    const uint32_t u = ts::Nametable::T.unc(name);
    return u == ts::Nametable::kNoCode ? -1 : int32_t(u);
}

// True only if the first list is strictly shorter and begins the second. Equal lists give false,
// so duplicates are not moved past each other when dumpBin places them.
bool isProperPrefix(const std::vector<uint16_t>& shorter, const std::vector<uint16_t>& longer)
{
    return shorter.size() < longer.size() && std::equal(shorter.begin(), shorter.end(), longer.begin());
}

} // namespace

bool compareLigatures(Liga a, Liga b)
{
    const size_t m = std::min(a.components.size(), b.components.size());
    if (std::equal(a.components.begin(), a.components.begin() + long(m), b.components.begin()))
        return a.components.size() > b.components.size();
    return a.ordinal < b.ordinal;
}

// At least four upper-case hex digits, more where needed: 0x41 gives u0041 and 0x1F600 gives
// u1F600. The longest result is nine characters, well within the buffer.
std::string unc_name(unsigned code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "u%.4X", code);
    return buf;
}

// A name without a code, or with code 0, comes back unchanged.
std::string unc_name(const std::string& name)
{
    const int32_t u = uncOf(name);
    return (u == 0 || u == -1) ? name : unc_name(unsigned(u));
}

// Shortens each part between underscores separately and puts everything from the first dot back
// untouched. A part of up to 5 characters stays, one with a known code becomes its u-name, and
// another is cut: if `longname` has no code, `longname_a.alt` becomes `longn_a.alt`.
void shorten_name(std::string& name)
{
    std::string suffix;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        suffix = name.substr(dot);
        name.erase(dot);
    }
    std::list<std::string> parts;
    ts::str_split(name, parts, "_", false);
    for (std::string& part : parts) {
        if (part.size() <= 5)
            continue;
        const int32_t u = uncOf(part);
        if (u != 0 && u != -1) {
            part = unc_name(unsigned(u));
            continue;
        }
        std::list<std::string> pieces;
        ts::str_split(part, pieces, "-", true);
        // Without a hyphen there are no pieces to treat one by one, so the part is simply cut to 5
        // characters.
        if (pieces.size() < 2) {
            part.resize(5);
            continue;
        }
        for (std::string& piece : pieces) {
            if (piece.size() > 5)
                piece = unc_name(piece);
            if (piece.size() > 5)
                piece.resize(5);
        }
        part = ts::str_join(pieces, "-");
    }
    name = ts::str_join(parts, "_") + suffix;
}

LsLigature::LsLigature(NamedCoverages** link)
    : LookupSubtable(GSUB, GSubLigature, link), ligatureSequences(link), ligatureGlyphs(link)
{
}

LsLigature::LsLigature(const LsLigature& other)
    : LookupSubtable(other), ligatureSequences(other.namedCoverages), ligatureGlyphs(other.namedCoverages)
{
    *this = other;
}

// Takes over the types and both lists together, since a sequence and its ligature are matched by
// position. The namedCoverages link is not reassigned here.
LsLigature& LsLigature::operator=(const LsLigature& other)
{
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        ligatureSequences = other.ligatureSequences;
        ligatureGlyphs = other.ligatureGlyphs;
    }
    return *this;
}

// Adds to both lists at once: the n-th entry of ligatureGlyphs is the result of the n-th sequence.
// Everything else in this class relies on that pairing. The sequence lives in a Coverage but is an
// ordered run of glyphs, not a set.
void LsLigature::addLigature(const std::list<unsigned>& sequence, unsigned ligature)
{
    Coverage* c = new Coverage(namedCoverages);
    c->set(sequence);
    ligatureSequences.elements.push_back(c);
    ligatureGlyphs.addGlyph(ligature);
}

void LsLigature::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset);
    if (s->us() != 1)
        throw ot::Exception(26);
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> coverage;
    Coverage::getBinCoverage(coverage, s, offset + coverageOffset, order);
    // Reading the coverage moved the stream, so it goes back to the set count, which lies behind
    // the 2-byte format and the 2-byte coverage offset.
    s->seekg(offset + 4);
    uint16_t setCount = s->us();
    if (setCount > coverage.size()) {
        // Sets beyond the coverage have no first glyph: they are left unread.
        ts::eLog << "Layout parsing warning 0010: ligature substitution has " << setCount
                 << " ligature sets and " << coverage.size() << " coverage glyphs" << std::endl;
        setCount = static_cast<uint16_t>(coverage.size());
    }
    std::vector<uint16_t> sets(setCount);
    for (uint16_t i = 0; i < setCount; ++i)
        sets[i] = s->us();
    checkRead(s);
    // Starts from the ligatures already present, because the sequences read below are appended as
    // well; the whole list is stored once at the end.
    std::list<unsigned> ligatures(ligatureGlyphs.glyphs());
    auto first = coverage.begin();
    // Set i belongs to the i-th coverage glyph, so the iterator advances in step with i.
    for (uint16_t i = 0; i < setCount; ++i, ++first) {
        const uint32_t setStart = offset + sets[i];
        s->seekg(setStart);
        const uint16_t count = s->us();
        std::vector<uint16_t> ligs(count);
        for (uint16_t k = 0; k < count; ++k)
            ligs[k] = s->us();
        checkRead(s);
        for (uint16_t off : ligs) {
            s->seekg(setStart + off);
            ligatures.push_back(order.glyphIDByIndex(s->us()));
            const uint16_t components = s->us();
            // The first glyph comes from the coverage and is not stored with the ligature, though
            // the component count includes it: a count of 3 reads two more glyphs.
            std::list<unsigned> seq{*first};
            // A component count of 0 is not valid: it reads as a ligature of its first glyph alone.
            for (uint32_t c = 1; c < components; ++c)
                seq.push_back(order.glyphIDByIndex(s->us()));
            checkRead(s);
            Coverage* arr = new Coverage(namedCoverages);
            arr->set(seq);
            ligatureSequences.elements.push_back(arr);
        }
    }
    ligatureGlyphs.set(ligatures);
}

// Groups the sequences by first glyph, orders each group, then writes the sets in glyph order with
// offsets patched in as each target is reached. Group order and rule order are changed only in
// local copies; the subtable keeps its own order.
void LsLigature::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t) const
{
    std::vector<FirstLigaLetter> groups;
    uint16_t rule = 0;
    for (const Coverage* seq : ligatureSequences.elements) {
        const uint16_t firstIndex = order.indexByGlyphID(seq->getGlyph(0));
        auto it = std::find_if(groups.begin(), groups.end(),
                               [firstIndex](const FirstLigaLetter& g) { return g.firstGlyph == firstIndex; });
        if (it == groups.end()) {
            groups.push_back(FirstLigaLetter());
            groups.back().firstGlyph = firstIndex;
            it = groups.end() - 1;
        }
        // Holds the glyphs after the first, as these are what the ligature table stores. The test
        // before the increment covers an empty sequence.
        Liga l;
        auto g = seq->glyphs().begin();
        if (g != seq->glyphs().end())
            ++g;
        for (; g != seq->glyphs().end(); ++g)
            l.components.push_back(order.indexByGlyphID(*g));
        // The rule index counts over all groups, so it still finds the right entry of
        // ligatureGlyphs after the ligatures have been moved.
        l.ruleIndex = rule++;
        l.ordinal = int32_t(it->ligas.size());
        it->ligas.push_back(l);
    }
    for (FirstLigaLetter& group : groups) {
        std::vector<Liga> placed;
        for (const Liga& l : group.ligas) {
            // A shaper takes the first ligature that matches, so a longer one must precede any it
            // extends. Each is inserted ahead of the first placed ligature that is its proper
            // prefix, otherwise at the end. For f with the remainders {i}, {f}, {f i} the result
            // is {i}, {f i}, {f}; unrelated ligatures keep their order.
            auto at = std::find_if(placed.begin(), placed.end(),
                                   [&l](const Liga& p) { return isProperPrefix(p.components, l.components); });
            placed.insert(at, l);
        }
        group.ligas.swap(placed);
    }
    std::vector<uint16_t> firsts;
    for (const FirstLigaLetter& g : groups)
        firsts.push_back(g.firstGlyph);
    // Sets have to stand in the order of the coverage, which is ascending by glyph index. First
    // glyphs 40 and 12 give the permutation 1, 0, so the group of 12 is written first.
    const std::vector<uint16_t> p = sortIndices(firsts);
    const uint32_t start = currentWritePos(s);
    s->us(1);
    s->us(0);
    s->us(static_cast<uint16_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i)
        s->us(0);
    for (size_t k = 0; k < p.size(); ++k) {
        const FirstLigaLetter& group = groups[p[k]];
        // The set offsets begin 6 bytes in, after format, coverage offset and set count: slot 1 is
        // at start + 8.
        dumpCurrentOffset(s, start, start + 6 + 2 * uint32_t(k));
        const uint32_t setStart = currentWritePos(s);
        s->us(static_cast<uint16_t>(group.ligas.size()));
        for (size_t i = 0; i < group.ligas.size(); ++i)
            s->us(0);
        for (size_t i = 0; i < group.ligas.size(); ++i) {
            const Liga& l = group.ligas[i];
            // These offsets count from the set and not from the subtable; the slots begin after
            // the 2-byte ligature count.
            dumpCurrentOffset(s, setStart, setStart + 2 + 2 * uint32_t(i));
            s->us(order.indexByGlyphID(ligatureGlyphs.getGlyph(l.ruleIndex)));
            s->us(static_cast<uint16_t>(l.components.size() + 1));
            for (uint16_t c : l.components)
                s->us(c);
        }
    }
    // The coverage is written last, and its offset goes into the zero left at byte 2. Its glyphs
    // run through the same permutation as the sets, which keeps the two in step.
    dumpCurrentOffset(s, start, start + 2);
    std::vector<uint16_t> sorted;
    for (uint16_t i : p)
        sorted.push_back(firsts[i]);
    Coverage::dumpBinCoverage(s, sorted);
}

void LsLigature::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    ProblemsMap errors;
    checkRules(errors);
    // Looks for the first rule with more than one source glyph and writes it ahead of the others.
    // In feature syntax a rule with one glyph on each side reads as a single substitution, so a
    // real ligature should open the lookup. If there is none, rule 0 leads.
    size_t lead = 0, i = 0;
    for (const Coverage* seq : ligatureSequences.elements) {
        if (seq->size() > 1) {
            lead = i;
            break;
        }
        ++i;
    }
    dumpFeaRecord(out, uint16_t(lead), dumpFeaIsRuleCommented(out, uint16_t(lead), errors), indent);
    i = 0;
    for (const Coverage* seq : ligatureSequences.elements) {
        // The leading rule has already been written. The others keep their original index, because
        // the errors map is keyed by it.
        if (i != lead) {
            const bool commented = dumpFeaIsRuleCommented(out, uint16_t(i), errors);
            dumpFeaRecord(out, *seq, ligatureGlyphs.getGlyph(int32_t(i)), commented, indent);
        }
        ++i;
    }
}

void LsLigature::dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const
{
    // The index must be within both lists; otherwise the problem is logged and no rule is written.
    if (index >= ligatureSequences.elements.size()) {
        ts::eLog << "Layout exception: " << "empty source coverage in ligature lookup" << std::endl;
        return;
    }
    if (index >= ligatureGlyphs.size()) {
        ts::eLog << "Layout exception: " << "empty destination coverage in ligature lookup" << std::endl;
        return;
    }
    auto it = ligatureSequences.elements.begin();
    std::advance(it, index);
    dumpFeaRecord(out, **it, ligatureGlyphs.getGlyph(index), commented, indent);
}

void LsLigature::dumpFeaRecord(std::ostream& out, const GlyphIDsArr& sequence, unsigned ligature, bool commented,
                               int32_t indent) const
{
    // A rule with problems is still written, but as a feature file comment, so it stays visible
    // without taking effect.
    if (commented)
        out << "# ";
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "sub ";
    Coverage::dumpFeaCoverageGlyphs(sequence.glyphs(), out, Never, 0, 65535);
    out << " by " << dumpFeaGlyphName(ligature) << ";" << std::endl;
}

void LsLigature::checkRulesConsistency(ProblemsMap& errors) const
{
    int32_t i = 0;
    for (const Coverage* seq : ligatureSequences.elements) {
        if (seq->size() < 2)
            errors[i].insert(OnlyGlyphInLigatureSequence);
        ++i;
    }
}

void LsLigature::checkDuplicateRules(ProblemsMap& errors) const
{
    std::set<std::list<unsigned>> seen;
    int32_t i = 0;
    for (const Coverage* seq : ligatureSequences.elements) {
        // Only the source is compared, so two rules with the same sequence but different ligatures
        // count as duplicates. The first occurrence stays unmarked and each later one is flagged
        // under its own index.
        if (!seen.insert(seq->glyphs()).second)
            errors[i].insert(DuplicateLigatureSubstitutionSource);
        ++i;
    }
}

// Removes a rule if a glyph of its sequence or its ligature is in the set. Both lists are walked
// together, and the ligatures of the surviving rules are collected so that the pairing still holds
// afterwards.
void LsLigature::deleteGlyphs(const GlyphIDsSet& set)
{
    std::list<unsigned> kept;
    bool removed = false;
    auto lig = ligatureGlyphs.glyphs().begin();
    for (auto it = ligatureSequences.elements.begin(); it != ligatureSequences.elements.end();) {
        const bool hasLig = lig != ligatureGlyphs.glyphs().end();
        const unsigned l = hasLig ? *lig : 0;
        // Advances before the decision, so the ligature list moves on for removed rules as well as
        // for kept ones.
        if (hasLig)
            ++lig;
        const bool hit = std::any_of((*it)->glyphs().begin(), (*it)->glyphs().end(),
                                     [&set](unsigned g) { return set.contains(g); }) ||
                         (hasLig && set.contains(l));
        if (hit) {
            removed = true;
            delete *it;
            it = ligatureSequences.elements.erase(it);
            continue;
        }
        if (hasLig)
            kept.push_back(l);
        ++it;
    }
    // Without a removal the ligature list is left alone rather than set again to the same glyphs.
    if (removed)
        ligatureGlyphs.set(kept);
}

bool LsLigature::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = ligatureGlyphs.replaceGlyph(from, to);
    // Each sequence is edited even after an earlier change, since the call is evaluated before `||
    // changed`.
    for (Coverage* c : ligatureSequences.elements)
        changed = c->replaceGlyph(from, to) || changed;
    return changed;
}

bool LsLigature::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = ligatureGlyphs.replaceGlyph(map);
    for (Coverage* c : ligatureSequences.elements)
        changed = c->replaceGlyph(map) || changed;
    return changed;
}

void LsLigature::getUsedGlyphs(GlyphIDsSet& set) const
{
    auto lig = ligatureGlyphs.glyphs().begin();
    for (const Coverage* seq : ligatureSequences.elements) {
        set.insert(seq->glyphs().begin(), seq->glyphs().end());
        if (lig != ligatureGlyphs.glyphs().end())
            set.insert(*lig++);
    }
}

void LsLigature::getUsedGroups(std::set<unsigned>& groups) const
{
    if (ligatureGlyphs.isGroup())
        groups.insert(ligatureGlyphs.groupId);
    for (const Coverage* c : ligatureSequences.elements)
        if (c->isGroup())
            groups.insert(c->groupId);
}

void LsLigature::fillSource(std::set<unsigned>& glyphs) const
{
    for (const Coverage* c : ligatureSequences.elements)
        c->addTo(glyphs);
}

// The input length is that of the first sequence, although other sequences may differ in length;
// with no sequence it is 0.
void LsLigature::countSubstitutions(int32_t& in, int32_t& out) const
{
    in = ligatureSequences.elements.empty() ? 0 : int32_t(ligatureSequences.elements.front()->size());
    out = 1;
}

bool LsLigature::compare(const std::list<unsigned>& sequence, const std::list<unsigned>& glyphs, int32_t pos) const
{
    // The sequence has to fit between pos and the end: at position 3 of 4 glyphs a pair needs 5
    // and fails. The negative case is tested first because the cast to size_t would turn it into a
    // huge number.
    if (pos < 0 || size_t(pos) + sequence.size() > glyphs.size())
        return false;
    auto g = glyphs.begin();
    std::advance(g, pos);
    return std::equal(sequence.begin(), sequence.end(), g);
}

// Tries the rules in list order and applies the first that matches at pos: one ligature is
// appended to output and pos moves past the whole sequence. A result of 0 means that neither was
// changed, so the caller has to move on itself.
int32_t LsLigature::doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable*,
                                   int32_t& pos) const
{
    int32_t i = 0;
    for (const Coverage* seq : ligatureSequences.elements) {
        if (compare(seq->glyphs(), input, pos)) {
            output.push_back(ligatureGlyphs.getGlyph(i));
            pos += int32_t(seq->size());
            return 1;
        }
        ++i;
    }
    return 0;
}

// Names ligature glyphs that have no good name after their parts, as in `f_i`. Glyphs renamed
// along the way are recorded in remap from old to new name id, and every lookup goes through
// remap, so a ligature built from a freshly renamed glyph uses its new name.
void LsLigature::generateGlyphNames(const std::string&, ts::Font* font, std::map<unsigned, unsigned>& remap) const
{
    if (!font)
        return;
    auto lig = ligatureGlyphs.glyphs().begin();
    for (auto it = ligatureSequences.elements.begin();
         it != ligatureSequences.elements.end() && lig != ligatureGlyphs.glyphs().end(); ++it, ++lig) {
        ts::Glyph* target = findRemappedNameId(font, *lig, remap);
        if (!target || !target->noGoodName())
            continue;
        std::string name;
        bool tooLong = false;
        for (unsigned id : (*it)->glyphs()) {
            const ts::Glyph* g = findRemappedNameId(font, id, remap);
            if (!g)
                continue;
            if (!name.empty())
                name += "_";
            name += g->name;
            if (name.size() >= 64) {
                tooLong = true;
                break;
            }
        }
        // From 64 characters on the name is built anew from short parts: the glyph's first code
        // point, else the code known for its name, else the name itself, shortened from 13
        // characters and cut at 24. The loop stops once 256 characters are reached.
        if (tooLong) {
            name.clear();
            for (unsigned id : (*it)->glyphs()) {
                const ts::Glyph* g = findRemappedNameId(font, id, remap);
                if (!g)
                    continue;
                if (!name.empty())
                    name += "_";
                const int32_t u = !g->unicodes.empty() ? int32_t(g->unicodes.front()) : uncOf(g->name);
                if (u != -1) {
                    name += unc_name(unsigned(u));
                } else {
                    std::string part = g->name;
                    if (part.size() >= 13)
                        shorten_name(part);
                    if (part.size() > 24)
                        part.resize(24);
                    name += part;
                }
                if (name.size() >= 256)
                    break;
            }
        }
        // A name that is empty or already found in the font is not used, and the ligature glyph
        // keeps the one it has.
        if (name.empty() || font->findName(name, false, false))
            continue;
        // Both indexes are keyed by values that setName changes, so the old entries must be erased
        // before the call and new ones added after it. Done later, the old keys would be lost and
        // stale entries would remain.
        font->glyphsByName.erase(target->name);
        font->glyphsByNameID.erase(target->nameID);
        const unsigned oldId = target->nameID;
        target->setName(name);
        remap[oldId] = target->nameID;
        font->glyphsByName[target->name] = target;
        font->glyphsByNameID[target->nameID] = target;
    }
}

void LsLigature::getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names)
{
    std::list<unsigned> ligatures(ligatureGlyphs.glyphs());
    for (const auto& p : definition.mapping) {
        if (!p.first)
            continue;
        std::vector<Coverage*> made;
        // A ligature is a one-to-many substitution read backwards, so the target is passed as the
        // one and the source as the many. A mapping may yield several sequences; their ligatures
        // are appended to the local list and the new coverages then belong to ligatureSequences.
        LsMultiple::VOLT_oneToManySubstitution(p.second, *p.first, ligatures, made, names, namedCoverages);
        ligatureSequences.elements.insert(ligatureSequences.elements.end(), made.begin(), made.end());
    }
    ligatureGlyphs.set(ligatures);
}

// Writes one mapping per ligature, with the full sequence as source and a single glyph as target,
// and stops at the end of the shorter list. The new objects are handed to the definition.
void LsLigature::dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const
{
    auto seq = ligatureSequences.elements.begin();
    for (unsigned lig : ligatureGlyphs.glyphs()) {
        if (seq == ligatureSequences.elements.end())
            break;
        auto* from = new volt::VoltCoverage;
        for (unsigned id : (*seq)->glyphs())
            from->items.push_back(new volt::VoltGlyphName(names.getGlyphName(id)));
        auto* to = new volt::VoltCoverage;
        to->items.push_back(new volt::VoltGlyphName(names.getGlyphName(lig)));
        definition.mapping.emplace_back(from, to);
        ++seq;
    }
}

void LsLigature::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    // The XML is taken from the compiled subtable, so it is built from the form compile produces
    // and not from the order of the lists here.
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.ligatureSubst(index);
}

} // namespace otl
