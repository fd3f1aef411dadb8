// TTX input of the substitution subtables and of the contextual subtables of both tables.
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutTtxSubtables.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/support/XmlText.h"

#include <cstring>

namespace otl {
namespace ttx {

namespace {
// Turns the element events of a TTX document into substitution and contextual subtables. Start
// handlers read attributes and gather glyph numbers in the parser's lists; end handlers or
// postActions move them into the subtable, which checkConsistency then examines, so the check has
// a meaning only after that move. Paired data, such as inputs and substitutes, is matched by
// position, so document order matters and equal counts are what is checked. The contextual parser
// passes events to the handlers of its format and turns glyphs, classes and coverages alike into
// rules made of coverages, resolved while reading, so coverage and class definitions must precede
// the rules using them.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool isOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (is(name, n))
            return true;
    return false;
}
} // namespace

// On false, id keeps whatever it held, so callers may use it only after a true result.
bool readGlyph(const char** attributes, unsigned& id)
{
    const char* v = LayoutObjectParser::firstAttribute(attributes, "value");
    if (!v)
        return false;
    id = _names.id(v);
    return true;
}

// A null text gives an empty list, which lets callers pass the result of an attribute lookup
// straight in.
std::list<unsigned> readGlyphList(const char* text)
{
    std::list<unsigned> glyphs;
    if (!text)
        return glyphs;
    const std::string all(text);
    size_t from = 0;
    // The bound is inclusive so that an empty last piece is still a legal substr call. For "f, i"
    // (size 4) the pieces are "f" from 0 and " i" from 2, trimmed to "i"; from then becomes 5 and
    // the loop ends. For "a," the second piece starts at 2, equal to the size, comes out empty and
    // is skipped.
    while (from <= all.size()) {
        size_t comma = all.find(',', from);
        if (comma == std::string::npos)
            comma = all.size();
        std::string piece = all.substr(from, comma - from);
        xml::trimString(piece);
        if (!piece.empty())
            glyphs.push_back(_names.id(piece));
        from = comma + 1;
    }
    return glyphs;
}

// --- single

void LsSingleXMLParser::startElement(const char* name, const char** attributes)
{
    if (!is(name, "Substitution"))
        return;
    // Each attribute goes to its own list, so "in" and "out" may stand in either order. The n-th
    // input pairs with the n-th output, and an element with just one of them shifts the later
    // pairs.
    for (int i = 0; attributes[i]; i += 2) {
        if (is(attributes[i], "in"))
            inputs.push_back(_names.id(attributes[i + 1]));
        else if (is(attributes[i], "out"))
            outputs.push_back(_names.id(attributes[i + 1]));
    }
}

// Hands both lists over in one go, after the last Substitution has been read, and empties them so
// that a second call would not see the old glyphs.
void LsSingleXMLParser::postActions()
{
    LsSingle* s = static_cast<LsSingle*>(subtable);
    s->coverage.set(inputs);
    s->substitutes.set(outputs);
    inputs.clear();
    outputs.clear();
}

// Compares what postActions stored, not the parser's lists, which are empty by then.
bool LsSingleXMLParser::checkConsistency() const
{
    const LsSingle* s = static_cast<const LsSingle*>(subtable);
    return s->coverage.size() == s->substitutes.size();
}

// --- multiple

void LsMultipleXMLParser::startElement(const char* name, const char** attributes)
{
    // Two notations are taken. In the first, a Coverage element lists the input glyphs and one
    // Sequence element per input follows, paired by position; in the second, a single Substitution
    // element holds both.
    LsMultiple* s = static_cast<LsMultiple*>(subtable);
    unsigned id;
    if (is(name, "Coverage")) {
        inCoverage = true;
        coverage.clear();
    } else if (is(name, "Glyph")) {
        // Glyph elements count only inside Coverage; elsewhere they are passed over.
        if (inCoverage && readGlyph(attributes, id))
            coverage.push_back(id);
    } else if (is(name, "Sequence")) {
        inSequence = true;
        sequence.clear();
    } else if (is(name, "Substitute")) {
        if (!inSequence)
            return;
        for (int i = 0; attributes[i]; i += 2)
            if (is(attributes[i], "value"))
                sequence.push_back(_names.id(attributes[i + 1]));
    } else if (is(name, "Substitution")) {
        // fontTools' own form: the input glyph and its sequence in one element.
        const char* in = attribute(attributes, "in");
        if (!in)
            return;
        // Input and sequence are added in the same step to keep them paired: in="ffi" with
        // out="f,f,i" adds ffi to the coverage and the list f, f, i to the sequences. Without
        // "out" the sequence is empty but still takes its place, so the counts stay equal.
        s->coverage.addGlyph(_names.id(in));
        s->sequences.elements.push_back(new Coverage(readGlyphList(attribute(attributes, "out")), s->namedCoverages));
    }
}

void LsMultipleXMLParser::endElement(const char* name)
{
    LsMultiple* s = static_cast<LsMultiple*>(subtable);
    if (is(name, "Coverage")) {
        inCoverage = false;
        // The whole list replaces the subtable's coverage at once, when the closing tag shows that
        // it is complete.
        s->coverage.set(coverage);
        coverage.clear();
    } else if (is(name, "Sequence")) {
        inSequence = false;
        // An empty Sequence is stored too, as it has to hold the place of its input glyph. The
        // list needs no clearing here because the next Sequence start does that.
        s->sequences.elements.push_back(new Coverage(sequence, s->namedCoverages));
    } else {
        SubtableXMLParser::endElement(name);
    }
}

bool LsMultipleXMLParser::checkConsistency() const
{
    const LsMultiple* s = static_cast<const LsMultiple*>(subtable);
    return s->coverage.size() == s->sequences.elements.size();
}

// --- alternate

void LsAlternateXMLParser::startElement(const char* name, const char** attributes)
{
    if (is(name, "AlternateSet")) {
        inSet = true;
        // The input glyph is noted when the set opens and its alternates when it closes. A set
        // without a glyph therefore stores alternates with no input, leaving the coverage one
        // short for checkConsistency to find.
        if (const char* g = firstAttribute(attributes, "glyph"))
            coverage.push_back(_names.id(g));
        alternates.clear();
    } else if (is(name, "Alternate")) {
        const char* g = firstAttribute(attributes, "glyph");
        if (inSet && g)
            alternates.push_back(_names.id(g));
    }
}

void LsAlternateXMLParser::endElement(const char* name)
{
    if (is(name, "AlternateSet")) {
        inSet = false;
        LsAlternate* s = static_cast<LsAlternate*>(subtable);
        s->sequences.elements.push_back(new Coverage(alternates, s->namedCoverages));
    } else {
        SubtableXMLParser::endElement(name);
    }
}

// The coverage waits until here because it grows by one glyph per AlternateSet, while the
// alternates of each set were already stored at its end.
void LsAlternateXMLParser::postActions()
{
    static_cast<LsAlternate*>(subtable)->coverage.set(coverage);
    coverage.clear();
}

bool LsAlternateXMLParser::checkConsistency() const
{
    const LsAlternate* s = static_cast<const LsAlternate*>(subtable);
    return s->coverage.size() == s->sequences.elements.size();
}

// --- ligature

void LsLigatureXMLParser::startElement(const char* name, const char** attributes)
{
    if (is(name, "LigatureSet")) {
        inSet = true;
        // Kept for all the Ligature elements of this set, whose component lists name just the
        // glyphs after the first.
        if (const char* g = firstAttribute(attributes, "glyph"))
            firstGlyph = _names.id(g);
    } else if (is(name, "Ligature") && inSet) {
        LsLigature* s = static_cast<LsLigature*>(subtable);
        for (int i = 0; attributes[i]; i += 2) {
            if (is(attributes[i], "components")) {
                // An empty list is a ligature of the first glyph alone, as the writer puts it.
                std::list<unsigned> components = readGlyphList(attributes[i + 1]);
                // In the set of "f", components="f,i" with glyph="ffi" becomes the sequence f, f,
                // i and the ligature ffi. The sequence goes to the subtable at once and the
                // ligature waits in the list; both grow in document order, so equal positions
                // belong together whichever attribute comes first.
                components.push_front(firstGlyph);
                s->ligatureSequences.elements.push_back(new Coverage(components, s->namedCoverages));
            } else if (is(attributes[i], "glyph")) {
                ligatures.push_back(_names.id(attributes[i + 1]));
            }
        }
    }
}

void LsLigatureXMLParser::endElement(const char* name)
{
    if (is(name, "LigatureSet"))
        inSet = false;
    else
        SubtableXMLParser::endElement(name);
}

// Sequences are in the subtable already; this adds the ligature glyphs that pair with them by
// position.
void LsLigatureXMLParser::postActions()
{
    static_cast<LsLigature*>(subtable)->ligatureGlyphs.set(ligatures);
    ligatures.clear();
}

bool LsLigatureXMLParser::checkConsistency() const
{
    const LsLigature* s = static_cast<const LsLigature*>(subtable);
    return s->ligatureSequences.elements.size() == s->ligatureGlyphs.size();
}

// --- reverse chaining

void LsReverseChainedContextXMLParser::startElement(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Glyph")) {
        // Glyphs of the input, backtrack and lookahead coverages share one list. Which of them it
        // belongs to is decided in endElement, by the name of the coverage that closes.
        if (readGlyph(attributes, id))
            collected.push_back(id);
    } else if (is(name, "Substitute")) {
        for (int i = 0; attributes[i]; i += 2)
            if (is(attributes[i], "value"))
                substitutes.push_back(_names.id(attributes[i + 1]));
    }
}

void LsReverseChainedContextXMLParser::endElement(const char* name)
{
    LsReverseChainedContext* s = static_cast<LsReverseChainedContext*>(subtable);
    if (is(name, "Coverage"))
        s->input.set(collected);
    else if (is(name, "BacktrackCoverage"))
        s->backtrack.elements.push_back(new Coverage(collected, s->namedCoverages));
    else if (is(name, "LookAheadCoverage"))
        s->lookahead.elements.push_back(new Coverage(collected, s->namedCoverages));
    else {
        SubtableXMLParser::endElement(name);
        // Leaves before the clear below: the end of each Glyph element comes through here too, and
        // clearing then would lose the coverage being gathered.
        return;
    }
    collected.clear();
}

void LsReverseChainedContextXMLParser::postActions()
{
    static_cast<LsReverseChainedContext*>(subtable)->substitutes.set(substitutes);
    substitutes.clear();
}

bool LsReverseChainedContextXMLParser::checkConsistency() const
{
    // Substitutes pair with the coverage one to one: counts that differ make a table no font may hold.
    const LsReverseChainedContext* s = static_cast<const LsReverseChainedContext*>(subtable);
    return !s->input.empty() && s->input.size() == s->substitutes.size();
}

// --- contextual, all formats

LsChainedContextXMLParser::LsChainedContextXMLParser(uint16_t fmt, LookupSubtable* st)
    : SubtableXMLParser(fmt, st), backtrackClasses(st->namedCoverages), inputClasses(st->namedCoverages),
      lookaheadClasses(st->namedCoverages)
{
    // Format 3 has no rule element, so its coverages need a rule from the start. Formats 1 and 2
    // delete this one when their first rule element opens.
    rule = new Context(st->namedCoverages);
}

// Frees a rule that was begun but not handed over; after appendRule the pointer is null and
// nothing happens.
LsChainedContextXMLParser::~LsChainedContextXMLParser() { delete rule; }

// Makes a new object on each call; the caller puts it into a list of the rule being built.
Coverage* LsChainedContextXMLParser::coverage(const std::list<unsigned>& glyphs) const
{
    return new Coverage(glyphs, subtable->namedCoverages);
}

// Passes the rule to the subtable and nulls the pointer, so that neither the destructor nor the
// next rule start deletes what the subtable now holds. A second call without a new rule does
// nothing.
void LsChainedContextXMLParser::appendRule()
{
    if (!rule)
        return;
    static_cast<LsChainedContext*>(subtable)->rules.elements.push_back(rule);
    rule = nullptr;
}

void LsChainedContextXMLParser::startElement(const char* name, const char** attributes)
{
    if (format == 1)
        startElement1(name, attributes);
    else if (format == 2)
        startElement2(name, attributes);
    else if (format == 3)
        startElement3(name, attributes);
}

void LsChainedContextXMLParser::endElement(const char* name)
{
    bool handled = false;
    if (format == 1)
        handled = endElement1(name);
    else if (format == 2)
        handled = endElement2(name);
    else if (format == 3)
        handled = endElement3(name);
    // The format's handler returns true for elements it has dealt with, and the base gets just the
    // rest.
    if (!handled)
        SubtableXMLParser::endElement(name);
}

bool LsChainedContextXMLParser::checkConsistency() const
{
    return !static_cast<const LsChainedContext*>(subtable)->rules.elements.empty();
}

void LsChainedContextXMLParser::startRecordElement(const char* name, const char** attributes)
{
    if (isOneOf(name, {"SubstLookupRecord", "PosLookupRecord"})) {
        inRecord = true;
    } else if (inRecord && is(name, "SequenceIndex")) {
        if (const char* v = firstAttribute(attributes, "value"))
            record.sequenceIndex = uint16_t(number(v));
    } else if (inRecord && is(name, "LookupListIndex")) {
        if (const char* v = firstAttribute(attributes, "value"))
            record.lookupIndex = number(v);
    }
}

bool LsChainedContextXMLParser::endRecordElement(const char* name)
{
    if (!isOneOf(name, {"SubstLookupRecord", "PosLookupRecord"}))
        return false;
    if (inRecord) {
        inRecord = false;
        // In format 2 a record whose lookup index is -1 is left out; the other formats keep it.
        if (rule && (format != 2 || record.lookupIndex != -1))
            rule->records.push_back(record);
    }
    // The record's end counts as handled even when nothing was stored, which keeps it from the
    // base.
    return true;
}

void LsChainedContextXMLParser::startElement1(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Coverage")) {
        inCoverage = true;
    } else if (is(name, "Glyph")) {
        if (inCoverage && readGlyph(attributes, id))
            coverageGlyphs.push_back(id);
    } else if (isOneOf(name, {"ChainSubRuleSet", "SubRuleSet", "ChainPosRuleSet", "PosRuleSet"})) {
        const char* v = firstAttribute(attributes, "index");
        setIndex = v ? uint16_t(number(v)) : uint16_t(0xFFFF);
        // The index points into the coverage, so that must have been read by now. With two
        // coverage glyphs, index 1 is kept, while 2 or a missing index becomes 0xFFFF, the mark
        // for no valid set.
        if (setIndex >= coverageGlyphs.size())
            setIndex = 0xFFFF;
    } else if (isOneOf(name, {"ChainSubRule", "SubRule", "ChainPosRule", "PosRule"})) {
        delete rule;
        rule = new Context(subtable->namedCoverages);
        collected.clear();
        if (setIndex == 0xFFFF) {
            errorExit(std::string("a ") + name + " stands in a rule set without a valid index");
            return;
        }
        // The rule elements do not name the first input glyph; it is the one the set stands for.
        // With coverage a, b, a rule in set 1 with Input c gets the input b, c, each as a coverage
        // of one glyph.
        rule->input.elements.push_back(coverage({coverageGlyphs[setIndex]}));
    } else if (rule && isOneOf(name, {"Input", "Backtrack", "LookAhead"})) {
        const char* v = attribute(attributes, "value");
        if (!v)
            return;
        CoveragesList& list = is(name, "Input") ? rule->input : is(name, "Backtrack") ? rule->backtrack : rule->lookahead;
        list.elements.push_back(coverage({_names.id(v)}));
    } else {
        startRecordElement(name, attributes);
    }
}

bool LsChainedContextXMLParser::endElement1(const char* name)
{
    if (is(name, "Coverage")) {
        inCoverage = false;
        return true;
    }
    if (isOneOf(name, {"ChainSubRule", "SubRule", "ChainPosRule", "PosRule"})) {
        appendRule();
        return true;
    }
    return endRecordElement(name);
}

void LsChainedContextXMLParser::startElement2(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Coverage")) {
        inCoverage = true;
    } else if (is(name, "Glyph")) {
        if (inCoverage && readGlyph(attributes, id))
            coverageGlyphs.push_back(id);
    } else if (is(name, "BacktrackClassDef")) {
        inBacktrackClassDef = true;
    } else if (is(name, "InputClassDef")) {
        inInputClassDef = true;
    } else if (is(name, "LookAheadClassDef")) {
        inLookAheadClassDef = true;
    } else if (is(name, "ClassDef")) {
        // The wrapper of a plain context's class definition names no glyph: it adds nothing.
        const char* glyph = attribute(attributes, "glyph");
        if (!glyph)
            return;
        // Without a backtrack or lookahead wrapper the entry goes to the input classes, which is
        // how the unprefixed definitions of a plain context end up there.
        ClassDefinitionTable& table =
            inBacktrackClassDef ? backtrackClasses : inLookAheadClassDef ? lookaheadClasses : inputClasses;
        table.addGlyphToClass(_names.id(glyph), uint16_t(number(attribute(attributes, "class"))));
    } else if (isOneOf(name, {"ChainSubClassSet", "SubClassSet", "ChainPosClassSet", "PosClassSet"})) {
        const char* v = firstAttribute(attributes, "index");
        // Here the index is the class of the first input glyph, not a place in the coverage, so it
        // is not held against the coverage size.
        setIndex = v ? uint16_t(number(v)) : uint16_t(0xFFFF);
    } else if (isOneOf(name, {"ChainSubClassRule", "SubClassRule", "ChainPosClassRule", "PosClassRule"})) {
        delete rule;
        rule = new Context(subtable->namedCoverages);
        // Classes are replaced by their glyphs at this point: the class of the set gives the first
        // input position, and each Input element below adds one more.
        rule->input.elements.push_back(coverage(inputClasses.getClassGlyphs(setIndex)));
    } else if (rule && isOneOf(name, {"Input", "Backtrack", "LookAhead"})) {
        const char* v = attribute(attributes, "value");
        if (!v)
            return;
        const uint16_t cls = uint16_t(number(v));
        if (is(name, "Input"))
            rule->input.elements.push_back(coverage(inputClasses.getClassGlyphs(cls)));
        else if (is(name, "Backtrack"))
            rule->backtrack.elements.push_back(coverage(backtrackClasses.getClassGlyphs(cls)));
        else
            rule->lookahead.elements.push_back(coverage(lookaheadClasses.getClassGlyphs(cls)));
    } else {
        startRecordElement(name, attributes);
    }
}

bool LsChainedContextXMLParser::endElement2(const char* name)
{
    if (is(name, "Coverage")) {
        inCoverage = false;
        return true;
    }
    if (is(name, "BacktrackClassDef")) {
        inBacktrackClassDef = false;
        return true;
    }
    if (is(name, "InputClassDef")) {
        inInputClassDef = false;
        return true;
    }
    if (is(name, "LookAheadClassDef")) {
        inLookAheadClassDef = false;
        return true;
    }
    if (isOneOf(name, {"ChainSubClassRule", "SubClassRule", "ChainPosClassRule", "PosClassRule"})) {
        appendRule();
        return true;
    }
    return endRecordElement(name);
}

void LsChainedContextXMLParser::startElement3(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Glyph")) {
        if (readGlyph(attributes, id))
            collected.push_back(id);
    } else {
        startRecordElement(name, attributes);
    }
}

bool LsChainedContextXMLParser::endElement3(const char* name)
{
    // A chained context names its input "InputCoverage" and a plain one "Coverage"; both add the
    // next input position in document order.
    if (rule && (is(name, "InputCoverage") || is(name, "Coverage"))) {
        rule->input.elements.push_back(coverage(collected));
    } else if (rule && is(name, "BacktrackCoverage")) {
        rule->backtrack.elements.push_back(coverage(collected));
    } else if (rule && is(name, "LookAheadCoverage")) {
        rule->lookahead.elements.push_back(coverage(collected));
    } else if (isOneOf(name, {"ChainContextSubst", "ContextSubst", "ChainContextPos", "ContextPos"})) {
        // The end of the subtable element is the end of the single rule. One without input is not
        // added, so the subtable stays without rules and fails its check.
        if (rule && !rule->input.elements.empty())
            appendRule();
        // False although the rule was stored: the base has to see the end of the subtable's own
        // element as well.
        return false;
    } else {
        return endRecordElement(name);
    }
    // Reached just after a coverage was stored, so glyphs gathered so far survive the end of each
    // Glyph element.
    collected.clear();
    return true;
}

} // namespace ttx
} // namespace otl
