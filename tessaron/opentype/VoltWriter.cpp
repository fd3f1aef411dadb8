// VOLT project text: every statement, lookup, coverage and value written back in the grammar the
// project reader reads. Lines end with a single carriage return, as the layout tool writes them.
#include "tessaron/opentype/VoltNames.h"
#include "tessaron/opentype/VoltParser.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace volt {

namespace {

// Writes a VOLT project as one stream of keywords, quoted names and numbers.
// VoltData::dumpVoltTSIVTable drives it in a fixed order: glyphs, scripts, groups, lookups,
// anchors, settings and the closing END. A definition writes its own keywords and hands nested
// parts, such as coverages, contexts and positions, to their own dumpTSIV. Group names pass
// through dumpTSIVGroupName in definitions and references alike, so both come out spelled the
// same; the renames sit in a global table that is filled for the duration of one write. The
// top-level loops, not the definitions, write the carriage return that separates entries.
const char CR = '\r';

// A quoted string; what a VOLT string cannot hold goes through the escapes the reader undoes.
void quoted(std::ostream& out, const std::string& text) { out << '"' << voltQuote(text) << '"'; }

} // namespace

void VoltGlyphName::dumpTSIV(std::ostream& out) const
{
    out << " GLYPH ";
    quoted(out, dumpTSIVGlyphName(name));
}

void VoltGroupName::dumpTSIV(std::ostream& out) const
{
    out << " GROUP ";
    quoted(out, dumpTSIVGroupName(name));
}

// Just the two end glyphs are written; the glyphs between them do not appear in the text.
void VoltRange::dumpTSIV(std::ostream& out) const
{
    out << " RANGE ";
    quoted(out, dumpTSIVGlyphName(first));
    out << " TO ";
    quoted(out, dumpTSIVGlyphName(last));
}

// Coverage elements begin their own text with a space, so no separator is added here. An enum
// without elements gives ENUM END_ENUM.
void VoltEnum::dumpTSIV(std::ostream& out) const
{
    out << " ENUM";
    for (const VoltCoverageElem* e : items)
        if (e)
            e->dumpTSIV(out);
    out << " END_ENUM";
}

void VoltCoverage::dumpTSIV(std::ostream& out) const
{
    for (const VoltCoverageElem* e : items)
        if (e)
            e->dumpTSIV(out);
}

// With dx 0 and the device map {12: -1, 14: 2} this gives POS DX 0 ADJUST_BY -1 AT 12 ADJUST_BY 2
// AT 14 END_POS: the map key follows AT, the correction follows ADJUST_BY. A value that is zero
// throughout shrinks to POS END_POS.
void VoltPosData::dumpTSIV(std::ostream& out) const
{
    out << "POS";
    auto part = [&out](const char* key, int32_t value, const std::map<int, int>& device) {
        // A zero that has device corrections must still be written, because the ADJUST_BY clauses
        // hang on its key.
        if (!value && device.empty())
            return;
        out << ' ' << key << ' ' << value;
        for (const auto& d : device)
            out << " ADJUST_BY " << d.second << " AT " << d.first;
    };
    part("ADV", advance, advanceDevice);
    part("DX", dx, dxDevice);
    part("DY", dy, dyDevice);
    out << " END_POS";
}

void VoltContextDefinition::dumpTSIV(std::ostream& out) const
{
    // A kind other than EXCEPT_CONTEXT is written as IN_CONTEXT.
    out << CR << (kind == "EXCEPT_CONTEXT" ? "EXCEPT_CONTEXT" : "IN_CONTEXT");
    // A null coverage still gets its LEFT or RIGHT keyword, so the number of context positions is
    // kept.
    for (const VoltCoverage* c : left) {
        out << CR << " LEFT";
        if (c)
            c->dumpTSIV(out);
    }
    for (const VoltCoverage* c : right) {
        out << CR << " RIGHT";
        if (c)
            c->dumpTSIV(out);
    }
    out << CR << "END_CONTEXT";
}

void VoltContexts::dumpTSIV(std::ostream& out) const
{
    // A lookup without contexts still carries one empty IN_CONTEXT and END_CONTEXT pair ahead of
    // its substitution or position part.
    if (empty()) {
        out << CR << "IN_CONTEXT" << CR << "END_CONTEXT";
        return;
    }
    for (const VoltContextDefinition* c : *this)
        if (c)
            c->dumpTSIV(out);
}

void SubstitutionDefinition::dumpTSIV(std::ostream& out) const
{
    out << CR << "AS_SUBSTITUTION";
    // One SUB block per mapping pair. A null side leaves its clause empty but keeps the keywords,
    // so the block structure holds.
    for (const auto& p : mapping) {
        out << CR << "SUB";
        if (p.first)
            p.first->dumpTSIV(out);
        out << CR << "WITH";
        if (p.second)
            p.second->dumpTSIV(out);
        out << CR << "END_SUB";
    }
    out << CR << "END_SUBSTITUTION";
}

void PositionAttachDefinition::dumpTSIV(std::ostream& out) const
{
    out << CR << "AS_POSITION" << CR << "ATTACH";
    if (coverage)
        coverage->dumpTSIV(out);
    out << CR << "TO";
    // Targets follow one another on the TO line, each with its own anchor name, so one lookup can
    // attach the same coverage to several anchors.
    for (const auto& t : targets) {
        if (t.first)
            t.first->dumpTSIV(out);
        out << " AT ANCHOR ";
        quoted(out, t.second);
    }
    out << CR << "END_ATTACH" << CR << "END_POSITION";
}

void PositionAttachCursiveDefinition::dumpTSIV(std::ostream& out) const
{
    out << CR << "AS_POSITION" << CR << "ATTACH_CURSIVE";
    for (const VoltCoverage* c : exitCoverages) {
        out << CR << "EXIT ";
        if (c)
            c->dumpTSIV(out);
    }
    for (const VoltCoverage* c : entryCoverages) {
        out << CR << "ENTER ";
        if (c)
            c->dumpTSIV(out);
    }
    out << CR << "END_ATTACH" << CR << "END_POSITION";
}

void PositionAdjustPairDefinition::dumpTSIV(std::ostream& out) const
{
    out << CR << "AS_POSITION" << CR << "ADJUST_PAIR" << CR;
    for (const VoltCoverage* c : firstCoverages) {
        out << " FIRST ";
        if (c)
            c->dumpTSIV(out);
    }
    out << CR;
    for (const VoltCoverage* c : secondCoverages) {
        out << " SECOND ";
        if (c)
            c->dumpTSIV(out);
    }
    const VoltPosData zero;
    // Both values are written for a pair, a missing one as zero. The pair 1, 2 with advance -40 on
    // the first glyph and no second value gives 1 2 BY POS ADV -40 END_POS POS END_POS.
    for (const Adjust_pairElem& e : adjustments) {
        out << CR << ' ' << e.first << ' ' << e.second << " BY ";
        (e.firstPos ? *e.firstPos : zero).dumpTSIV(out);
        out << ' ';
        (e.secondPos ? *e.secondPos : zero).dumpTSIV(out);
    }
    out << CR << "END_ADJUST" << CR << "END_POSITION";
}

void PositionAdjustSingleDefinition::dumpTSIV(std::ostream& out) const
{
    out << CR << "AS_POSITION" << CR << "ADJUST_SINGLE";
    const VoltPosData zero;
    for (const auto& a : adjustments) {
        if (a.first)
            a.first->dumpTSIV(out);
        out << " BY ";
        (a.second ? *a.second : zero).dumpTSIV(out);
    }
    out << CR << "END_ADJUST" << CR << "END_POSITION";
}

// Writes nothing to the stream: the lookup is reported by name and left out, while the rest of the
// project is still written.
void ComplexContextDefinition::dumpTSIV(const std::string& lookupName, std::ostream&) const
{
    voltWarningMessage("Lookup \"" + lookupName + "\" was not exported because of complex context data");
}

// The two early returns come before DEF_LOOKUP is written, so a skipped lookup leaves no
// half-finished definition behind. When both a substitution and a position are present, the
// substitution is written and the position is not.
void LookupDefinition::dumpTSIV(std::ostream& out) const
{
    if (complexContext) {
        complexContext->dumpTSIV(name, out);
        return;
    }
    if (!substitution && !position) {
        voltWarningMessage("Empty lookup \"" + name + "\"");
        return;
    }
    out << "DEF_LOOKUP ";
    quoted(out, name);
    out << (processBase ? " PROCESS_BASE" : " SKIP_BASE");
    // Mark handling is settled by precedence: with processMarks off, both names are ignored;
    // otherwise a mark glyph set wins over a mark class, and ALL stands when neither is named.
    if (processMarks) {
        if (!markGlyphSetName.empty()) {
            out << " PROCESS_MARKS MARK_GLYPH_SET";
            quoted(out, dumpTSIVGroupName(markGlyphSetName));
        } else if (!markClassName.empty()) {
            out << " PROCESS_MARKS ";
            quoted(out, dumpTSIVGroupName(markClassName));
        } else
            out << " PROCESS_MARKS ALL";
    } else
        out << " SKIP_MARKS";
    out << " DIRECTION " << (rightToLeft ? "RTL" : "LTR");
    if (reversal)
        out << " REVERSAL";
    if (!comment.empty()) {
        out << CR << "COMMENTS ";
        quoted(out, comment);
        out << CR;
    }
    contexts.dumpTSIV(out);
    if (substitution)
        substitution->dumpTSIV(out);
    else
        position->dumpTSIV(out);
}

void GlyphDefinition::dumpTSIV(std::ostream& out) const
{
    out << "DEF_GLYPH ";
    quoted(out, dumpTSIVGlyphName(name));
    out << " ID " << id;
    // One code point is written as a decimal number, several as a quoted hexadecimal list: 65
    // alone gives UNICODE 65, while 65 and 97 give UNICODEVALUES "U+0041,U+0061". With none, the
    // clause is left out.
    if (unicodes.size() == 1)
        out << " UNICODE " << unicodes.front();
    else if (unicodes.size() > 1) {
        out << " UNICODEVALUES \"";
        bool firstValue = true;
        for (unsigned u : unicodes) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "U+%04X", u);
            out << (firstValue ? "" : ",") << buffer;
            firstValue = false;
        }
        out << '"';
    }
    // A glyph with no type is written as BASE, so the text does not tell the two apart.
    switch (type) {
    case VoltGlyphNone:
    case VoltGlyphBase:
        out << " TYPE BASE";
        break;
    case VoltGlyphMark:
        out << " TYPE MARK";
        break;
    case VoltGlyphLigature:
        out << " TYPE LIGATURE";
        break;
    case VoltGlyphComponent:
        out << " TYPE COMPONENT";
        break;
    }
    // Counts of 0 and 1 are left out of the text.
    if (components >= 2)
        out << " COMPONENTS " << components;
    out << " END_GLYPH";
}

void GroupDefinition::dumpTSIV(std::ostream& out) const
{
    out << "DEF_GROUP ";
    quoted(out, dumpTSIVGroupName(name));
    out << CR;
    if (items)
        items->dumpTSIV(out);
    out << CR << "END_GROUP";
}

void FeatureDefinition::dumpTSIV(std::ostream& out) const
{
    out << "DEF_FEATURE NAME ";
    quoted(out, name);
    out << " TAG ";
    quoted(out, tag);
    out << CR;
    for (const std::string& l : lookups) {
        out << " LOOKUP ";
        quoted(out, l);
    }
    out << CR << "END_FEATURE";
}

void LangDefinition::dumpTSIV(std::ostream& out) const
{
    out << "DEF_LANGSYS NAME ";
    quoted(out, name);
    out << " TAG ";
    quoted(out, tag);
    out << CR;
    for (const auto& f : features.getData()) {
        if (!f.second)
            continue;
        // A feature without lookups is reported and skipped, though its line break is still
        // written. Null features are passed over silently.
        if (f.second->lookups.empty())
            voltWarningMessage("No lookups defined in feature \"" + f.second->name + "\"");
        else
            f.second->dumpTSIV(out);
        out << CR;
    }
    out << "END_LANGSYS";
}

void ScriptDefinition::dumpTSIV(std::ostream& out) const
{
    out << "DEF_SCRIPT NAME ";
    quoted(out, name);
    out << " TAG ";
    quoted(out, tag);
    out << CR;
    for (const auto& l : langs.getData())
        if (l.second) {
            l.second->dumpTSIV(out);
            out << CR;
        }
    out << "END_SCRIPT";
}

void SettingDefinition::dumpTSIV(std::ostream& out) const
{
    out << VoltParser::voltSpecialValuesToString(setting);
    for (int v : values)
        out << ' ' << v;
}

void AnchorDefinition::dumpTSIV(std::ostream& out) const
{
    out << "DEF_ANCHOR ";
    quoted(out, name);
    // The reader requires the clause, so a component 0 is written too.
    out << " ON " << glyphId << " GLYPH " << dumpTSIVGlyphName(glyphName) << " COMPONENT " << component;
    if (locked)
        out << " LOCKED";
    // An anchor without a position is written at zero: the reader requires a value.
    out << " AT  ";
    (position ? *position : VoltPosData()).dumpTSIV(out);
    out << " END_ANCHOR";
}

// Orders anchors by name, then glyph, then component: "top" on glyph 5 component 2 comes before
// "top" on glyph 7 component 1. Both pointers are dereferenced, so they must not be null.
bool voltAnchorsCompare(const AnchorDefinition* a, const AnchorDefinition* b)
{
    // std::string compares bytes as unsigned chars through char_traits.
    if (a->name != b->name)
        return a->name < b->name;
    if (a->glyphId != b->glyphId)
        return a->glyphId < b->glyphId;
    return a->component < b->component;
}

namespace {

// Empties the renames when the text is written, also when a setting stops the writing.
struct GroupRenamesScope {
    // The table is shared by the whole process, so writes must not overlap: the first one to
    // finish would empty it under the other.
    GroupRenamesScope(const VoltGroups& groups) { makeGroupNamesToChange(&groups, VoltOptions::groupNamesToChange); }
    ~GroupRenamesScope() { VoltOptions::groupNamesToChange.clear(); }
};

} // namespace

// Not const, because writing also reorders the project's anchor list. Null entries in the glyph,
// script, group and lookup lists are skipped without a line break, as are groups without items.
void VoltData::dumpVoltTSIVTable(std::ostream& out)
{
    GroupRenamesScope renames(groups);
    for (const GlyphDefinition* g : glyphs.getList())
        if (g) {
            out << CR;
            g->dumpTSIV(out);
        }
    for (const auto& s : scripts.getData())
        if (s.second) {
            out << CR;
            s.second->dumpTSIV(out);
        }
    for (const auto& g : groups.getData())
        if (g.second && g.second->items) {
            out << CR;
            g.second->dumpTSIV(out);
        }
    for (const LookupDefinition* l : lookups.getList())
        if (l) {
            out << CR;
            l->dumpTSIV(out);
        }
    // Sorting works on a copy of the pointers, which is then assigned back, so the project keeps
    // the sorted order afterwards. The stable sort leaves anchors that compare equal in their
    // earlier order.
    std::vector<AnchorDefinition*> sorted(anchors.begin(), anchors.end());
    std::stable_sort(sorted.begin(), sorted.end(), voltAnchorsCompare);
    anchors.assign(sorted.begin(), sorted.end());
    for (const AnchorDefinition* a : anchors)
        if (a) {
            out << CR;
            a->dumpTSIV(out);
        }
    for (const auto* list : {&gridSizes, &presentationSizes, &positioningSizes})
        for (const SettingDefinition* s : *list) {
            out << CR;
            if (s)
                s->dumpTSIV(out);
        }
    // Compiler flags are bare keywords without values, so the stored number is turned straight
    // into its keyword.
    for (int flag : compilerFlags)
        out << CR << VoltParser::voltSpecialValuesToString(VoltSpecialValues(flag));
    for (const SettingDefinition* s : cmapFormats) {
        out << CR;
        if (s)
            s->dumpTSIV(out);
    }
    out << " END";
}

} // namespace volt
