// The consistency questions asked of compiled lookups, and the names feature code can hold.
#include "tessaron/opentype/FeaChecker.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutFea.h"

#include <cctype>
#include <map>

namespace otl {

namespace {

// Gathers the glyph ids that the GSUB and GPOS lookups use and tests them against the font's glyph
// order and against the spelling feature code accepts. The full check shares one gathered set
// between both tests and adds the findings of each subtable's own rule check; the separate queries
// gather the set themselves when the caller passes none. Queries leave the layout as it is, while
// the two static repair functions change what they are given. A checker without data sees no
// lookups, so it gathers no glyphs.
const char* const undefinedGlyph = "Undefined glyph";

// The space in the text for glyph 0 fails the spelling test, so a lookup using glyph 0 also shows
// up among the wrong names. The overload that works on ids asks _names directly and bypasses this.
std::string nameOf(unsigned id) { return id == 0 ? std::string(undefinedGlyph) : _names.name(id); }

template <class F> void eachLookup(const FeaBinData& data, F f)
{
    for (const LookupsTable* t : {&data.gsub.lookupsTable, &data.gpos.lookupsTable})
        for (const auto& entry : t->lookups)
            if (entry.second)
                f(*entry.second);
}

} // namespace

bool FeaChecker::isFeaSyntaxCorrectGlyphName(const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    // The cast matters: a plain char may be negative, which std::isdigit does not allow.
    if (std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    if (name[0] == '.' && name != ".notdef")
        return false;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Testing for ASCII first keeps the locale out of std::isalnum. "a.alt-1" passes; a UTF-8
        // "é" fails at its first byte, 195.
        if (!(c < 128 && (std::isalnum(c) || c == '-' || c == '.' || c == '_')))
            return false;
    }
    return true;
}

bool FeaChecker::isFeaSyntaxCorrectGroupName(const std::string& name)
{
    // The length is tested before the first character is read. "@" alone fails, "@A" passes, and
    // the "@" counts towards the 255, leaving 254 for the name.
    return name.size() >= 2 && name.size() <= 255 && name[0] == '@' && isFeaSyntaxCorrectGlyphName(name.substr(1));
}

// Adds to the set without emptying it, so a caller can accumulate.
void FeaChecker::getUsedGlyphIDs(GlyphIDsSet& used) const
{
    if (data)
        eachLookup(*data, [&](const Lookup& l) { l.getUsedGlyphs(used); });
}

std::vector<std::string> FeaChecker::getUsedGlyphNames(const GlyphIDsSet* used) const
{
    // Declared at function level because `used` may point to it until the return.
    GlyphIDsSet own;
    if (!used) {
        getUsedGlyphIDs(own);
        used = &own;
    }
    std::vector<std::string> names;
    names.reserve(used->size());
    for (unsigned id : *used)
        names.push_back(nameOf(id));
    return names;
}

void FeaChecker::getAbsentGlyphs(const GlyphIDsSet& used, const GlyphOrder& order, GlyphIDsSet& absent)
{
    for (unsigned id : used)
        if (!order.contains(id))
            absent.insert(id);
}

void FeaChecker::getAbsentGlyphNames(const GlyphOrder& order, std::vector<std::string>& out,
                                     const GlyphIDsSet* used) const
{
    GlyphIDsSet own;
    if (!used) {
        getUsedGlyphIDs(own);
        used = &own;
    }
    GlyphIDsSet absent;
    getAbsentGlyphs(*used, order, absent);
    for (unsigned id : absent)
        out.push_back(nameOf(id));
}

void FeaChecker::getWrongFeaGlyphNames(std::vector<std::string>& out, const GlyphIDsSet* used) const
{
    for (const std::string& name : getUsedGlyphNames(used))
        if (!isFeaSyntaxCorrectGlyphName(name))
            out.push_back(name);
}

void FeaChecker::getWrongFeaGlyphNames(const GlyphIDsSet& glyphs, GlyphIDsSet& wrong)
{
    for (unsigned id : glyphs)
        if (!isFeaSyntaxCorrectGlyphName(_names.name(id)))
            wrong.insert(id);
}

void FeaChecker::checkRulesConsistency(RuleErrorsMap& out) const
{
    if (!data)
        return;
    eachLookup(*data, [&](const Lookup& l) {
        int32_t index = 0;
        for (const LookupSubtable* st : l.subtables) {
            ProblemsMap problems;
            if (st)
                st->checkRules(problems);
            if (!problems.empty())
                out[{l.tableType, l.id}][index] = std::move(problems);
            // Counted for null subtables and those without findings too, so the key is the real
            // position: findings in the third subtable alone are stored under 2.
            ++index;
        }
    });
}

std::set<std::pair<int32_t, int32_t>> FeaChecker::usedInLookups(const std::string& glyphName) const
{
    std::set<std::pair<int32_t, int32_t>> result;
    const unsigned id = _names.id(glyphName);
    if (!data)
        return result;
    // Walks the tables itself, since the result is keyed by the table type passed in and the map
    // key.
    auto scan = [&](const LookupsTable& table, int32_t type) {
        for (const auto& entry : table.lookups) {
            if (!entry.second)
                continue;
            // A fresh set for each lookup; a shared one would report every lookup after the first
            // that uses the glyph.
            GlyphIDsSet used;
            entry.second->getUsedGlyphs(used);
            if (used.contains(id))
                result.insert({type, entry.first});
        }
    };
    scan(data->gsub.lookupsTable, GSUB);
    scan(data->gpos.lookupsTable, GPOS);
    return result;
}

bool FeaChecker::checkBinConsistency(LayoutErrors& errors) const
{
    // The collecting calls below only add, so old findings have to go first.
    errors.clear();
    GlyphIDsSet used;
    getUsedGlyphIDs(used);
    // Without a font there is no glyph order to compare with: absent glyphs are not looked for,
    // and a true result says nothing about them.
    if (data && data->font) {
        const GlyphOrder order(data->font->glyphs);
        getAbsentGlyphNames(order, errors.absentGlyphs, &used);
    }
    getWrongFeaGlyphNames(errors.wrongGlyphNames, &used);
    checkRulesConsistency(errors.ruleProblems);
    return errors.empty();
}

void FeaChecker::repairAbsentGlyphs(FeaBinData* data)
{
    if (!data || !data->font)
        return;
    // One order, built before anything is deleted, decides for all three tables.
    const GlyphOrder order(data->font->glyphs);
    data->gsub.deleteAbsentGlyphs(order, true);
    data->gpos.deleteAbsentGlyphs(order, true);
    data->gdef->deleteAbsentGlyphs(order);
}

void FeaChecker::deleteWrongFeaGlyphNames(FeaClasses& classes, bool report, std::string prefix)
{
    std::map<std::string, std::set<std::string>> badByClass;
    std::set<unsigned> badIDs;
    // The first pass only collects, so no class changes while its glyph list is being walked, and
    // the names are still there for the messages after the deletion.
    for (const ts::FeaClass& g : classes.classes) {
        std::set<std::string> bad;
        for (unsigned id : g.glyphList) {
            const std::string& name = _names.name(id);
            if (!isFeaSyntaxCorrectGlyphName(name)) {
                bad.insert(name);
                badIDs.insert(_names.id(name));
            }
        }
        if (!bad.empty())
            badByClass[g.name()] = std::move(bad);
    }
    for (ts::FeaClass& g : classes.classes)
        for (unsigned id : badIDs)
            g.deleteGlyph(id);
    // Reached after the deletion: without `report` or a stream the classes are changed all the
    // same, just silently.
    std::ostream* messages = LayoutFea::stdoutput;
    if (!report || !messages)
        return;
    for (const auto& entry : badByClass) {
        *messages << prefix << "Wrong fea-syntax glyph names were excluded from the class @" << entry.first << ": ";
        bool first = true;
        for (const std::string& n : entry.second) {
            if (!first)
                *messages << ", ";
            *messages << n << ' ';
            first = false;
        }
        *messages << std::endl;
    }
}

} // namespace otl
