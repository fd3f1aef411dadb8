// The Apple glyph metamorphosis tables turned into GSUB lookups of the font's layout features.
#include "tessaron/aat/Mort.h"

#include "tessaron/aat/MacFeatureTags.h"
#include "tessaron/aat/Morph.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/opentype/Script.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <cstdio>
#include <list>
#include <memory>

namespace ot {

namespace {

// Null when there is no font or it has no layout features; callers test for that before they
// create lookups.
otl::FeaturesData* gsubOf(ts::Font* font)
{
    otl::LayoutFea* fea = font ? font->getLayoutFea() : nullptr;
    return fea ? &fea->binData.gsub : nullptr;
}

} // namespace

tMort::tMort(bool isMorx)
{
    init(isMorx);
}

void tMort::init(bool isMorx)
{
    morx = isMorx;
    tag = Tag(isMorx ? "morx" : "mort");
    state = StateInitialised;
}

// Installs the hooks with this table as their context, then lets CMORPH walk the subtables, which
// calls back into prologue() and the substitution callbacks. The font must be set beforehand. The
// glyph order must be too, as the callbacks add nothing without it.
void tMort::get(Stream* in)
{
    Stream* s = input(in);
    if (!s || !s->in)
        throw Exception(2);
    if (!font)
        throw Exception(7);
    CMORPH morph(font, morx);
    CMORPH::dump_refcon = this;
    CMORPH::dump_subst_f = dump_ot_subst_callback;
    CMORPH::dump_ligature_f = dump_ot_ligature_callback;
    CMORPH::dump_context_f = dump_ot_context_callback;
    CMORPH::dump_feature_prologue_f = dump_ot_feature_prologue_callback;
    CMORPH::dump_feature_epilogue_f = dump_ot_feature_epilogue_callback;
    CMORPH::dump_lookups_store_f = dump_ot_lookups_store_callback;
    CMORPH::dump_lookups_restore_f = dump_ot_lookups_restore_callback;
    // Made-up and numbered tags start afresh with each table read.
    generatedTags = 0;
    for (int& n : numbering)
        n = 0;
    s->seekg(offset);
    if (!s->in->good())
        throw Exception(2);
    std::vector<unsigned char> bytes(length);
    s->read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (!s->in->good())
        throw Exception(2);
    // A damaged table raises no exception: no lookups are made from it and the state still becomes
    // StateLoaded.
    if (morph.Import(bytes.data(), bytes.size(), morx, conversionFlags) == 0) {
        mainSubtable = nullptr;
        contextSubtable = nullptr;
        morph.Dump();
        // Has to wait for the end of the walk, since context() keeps adding rules to the same
        // subtable while a state table is searched.
        splitContextRules();
    }
    // These point into lookups the layout store owns, and splitContextRules() may have deleted the
    // context subtable, so none may be kept.
    mainSubtable = nullptr;
    contextSubtable = nullptr;
    nestedLigature = nullptr;
    state = StateLoaded;
}

void tMort::splitContextRules()
{
    // The layout model holds one rule per chained-context subtable, as the binary writer expects.
    for (otl::Lookup* lookup : lookupsMade) {
        if (lookup->lookupType != otl::GSubChainedContext)
            continue;
        std::list<otl::LookupSubtable*> split;
        for (otl::LookupSubtable* st : lookup->subtables) {
            std::list<otl::LookupSubtable*> pieces;
            // On success the pieces take the place of the old subtable, which is deleted;
            // otherwise it is kept. Order is preserved either way, because the first matching
            // subtable of a GSUB lookup wins.
            if (st->rewriteReading(pieces)) {
                split.splice(split.end(), pieces);
                delete st;
            } else {
                split.push_back(st);
            }
        }
        lookup->subtables.swap(split);
    }
}

void tMort::put(Stream* out)
{
    output(out);
    if (!font)
        throw Exception(7);
    state = StateWritten;
}

void tMort::recalc() { state = StateRecalculated; }

bool tMort::verify_glyph_validity_for_compiler(uint16_t index) const
{
    // Glyphs that are missing, unnamed or named with a leading dot, such as .notdef, are refused.
    // Without a font every glyph is.
    const ts::Glyph* g = font ? font->findIndex(index) : nullptr;
    if (!g || g->name.empty() || g->name[0] == '.')
        return false;
    if (conversionFlags & NoJoinerGlyphs)
        for (unsigned u : g->unicodes)
            if (u == 0x200C || u == 0x200D)
                return false;
    return true;
}

void tMort::dump_ot_subst_callback(uint16_t source, uint16_t target, void* table)
{
    auto* t = static_cast<tMort*>(table);
    auto* single = dynamic_cast<otl::LsSingle*>(t->mainSubtable);
    // The cast fails when prologue() left no subtable or made one for ligatures, and the pair is
    // dropped. A glyph mapped to itself needs no rule.
    if (!single || !t->glyphOrder || source == target || t->currentType != CMORPH_CHAIN_SUBTABLE::Noncontextual)
        return;
    // Both glyphs are checked before either is added, so that no covered glyph is left without its
    // substitute.
    if (!t->verify_glyph_validity_for_compiler(source) || !t->verify_glyph_validity_for_compiler(target))
        return;
    single->coverage.addGlyph(t->glyphOrder->glyphIDByIndex(source));
    single->substitutes.addGlyph(t->glyphOrder->glyphIDByIndex(target));
}

void tMort::dump_ot_ligature_callback(const uint16_t* components, uint16_t ligature, void* table)
{
    auto* t = static_cast<tMort*>(table);
    auto* liga = dynamic_cast<otl::LsLigature*>(t->mainSubtable);
    if (!liga || !t->glyphOrder || t->currentType == CMORPH_CHAIN_SUBTABLE::Noncontextual)
        return;
    std::list<unsigned> sequence;
    for (const uint16_t* c = components; *c; ++c) {
        // One refused component drops the whole ligature, as a shorter sequence would match
        // different text.
        if (!t->verify_glyph_validity_for_compiler(*c))
            return;
        sequence.push_back(t->glyphOrder->glyphIDByIndex(*c));
    }
    if (!t->verify_glyph_validity_for_compiler(ligature))
        return;
    liga->addLigature(sequence, t->glyphOrder->glyphIDByIndex(ligature));
}

void tMort::dump_ot_context_callback(const uint16_t* glyphs, const uint8_t* marks, uint16_t ligature, void* table)
{
    static_cast<tMort*>(table)->context(glyphs, marks, ligature);
}

int tMort::dump_ot_feature_prologue_callback(uint16_t type, uint16_t setting, uint32_t coverage, bool descending,
                                             void* table)
{
    return static_cast<tMort*>(table)->prologue(type, setting, coverage, descending);
}

// Wraps one lookup in a feature, language and script, from the inside out. It uses the tag and
// description that prologue() set last, so a lookup added by context() gets those of the current
// subtable. Callers have already made sure that gsubOf() is not null.
void tMort::addFeature(int32_t lookup)
{
    otl::FeatureTable feature{Tag(featureTag)};
    feature.name = featureDescription;
    feature.lookups.push_back(lookup);
    otl::Language language{Tag("DFLT")};
    language.addFeature(feature);
    otl::Script script{Tag("latn")};
    script.addLanguage(language);
    gsubOf(font)->addScript(script);
}

int tMort::prologue(uint16_t type, uint16_t setting, uint32_t coverage, bool descending)
{
    // Cleared before any early return, so that substitutions of a skipped subtable cannot land in
    // the lookup of the one before.
    mainSubtable = nullptr;
    contextSubtable = nullptr;
    nestedLigature = nullptr;
    currentType = int(coverage & 0xFF);
    if (currentType != CMORPH_CHAIN_SUBTABLE::Noncontextual && currentType != CMORPH_CHAIN_SUBTABLE::Ligature)
        return -1;
    otl::FeaturesData* gsub = gsubOf(font);
    if (!gsub)
        return -1;
    uint32_t tagValue = 0;
    const int row = MacFeatureToOTTagIndex(type, setting);
    if (row >= 0) {
        const MacFeatureTagRow& r = macfeat_otftag()[size_t(row)];
        tagValue = r.tag;
        // Bit 0 asks for a numbered tag. Bits 24 to 29 choose the counter, and its value replaces
        // the last two characters: a tag starting with "ss" would become "ss01", then "ss02".
        // Features that share a counter share the sequence.
        if (r.numbering & 1) {
            int& counter = numbering[(r.numbering >> 24) & 63];
            char digits[16];
            std::snprintf(digits, sizeof digits, "%.2d", ++counter);
            tagValue = (tagValue & 0xFFFF0000u) | uint32_t(uint8_t(digits[0])) << 8 | uint8_t(digits[1]);
        }
    } else if (conversionFlags & GenerateTags) {
        // Gives X300, X301 and so on; the thirteenth made-up tag has n = 12 and becomes X312.
        const int n = generatedTags++;
        tagValue = uint32_t('X') << 24 | uint32_t('3') << 16 | uint32_t(uint8_t('0' + n / 10)) << 8 |
                   uint8_t('0' + n % 10);
    } else {
        // Leaves before a lookup is created, so a feature without a tag leaves nothing behind in
        // the layout.
        return -1;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%c%c%c%c", char(tagValue >> 24), char(tagValue >> 16), char(tagValue >> 8),
                  char(tagValue));
    featureTag.assign(text, 4);

    otl::Lookup* lookup = gsub->lookupsTable.createLookup(-1);
    lookup->tableType = otl::GSUB;
    // The type is set before createSubtable(), whose result the callbacks cast to the class that
    // belongs to this type.
    lookup->lookupType = currentType == CMORPH_CHAIN_SUBTABLE::Noncontextual ? otl::GSubSingle : otl::GSubLigature;
    // Bit 0 is RightToLeft in an OpenType lookup flag. context() copies the flag to the lookups it
    // adds.
    if (descending)
        lookup->flag.flags = uint16_t(lookup->flag.flags | 1);
    mainSubtable = lookup->createSubtable();
    lookup->addSubtable(mainSubtable);

    char description[96];
    std::snprintf(description, sizeof description, "from AAT '%s'; type %d, sel: %d, cvrg: %.8X",
                  morx ? "morx" : "mort", int(type), int(setting), unsigned(coverage));
    featureDescription = description;
    addFeature(lookup->id);
    lookupsMade.push_back(lookup);
    return 0;
}

// Turns a ligature that depends on its neighbours into a chained-context rule, which matches the
// whole sequence, and a ligature in a nested lookup, which replaces the marked glyphs.
void tMort::context(const uint16_t* glyphs, const uint8_t* marks, uint16_t ligature)
{
    otl::FeaturesData* gsub = gsubOf(font);
    // lookupsMade must hold the lookup from prologue(), whose flag is read below.
    if (!glyphOrder || !gsub || lookupsMade.empty())
        return;
    std::vector<uint16_t> sequence;
    for (const uint16_t* g = glyphs; *g; ++g) {
        if (!verify_glyph_validity_for_compiler(*g))
            return;
        sequence.push_back(*g);
    }
    if (!verify_glyph_validity_for_compiler(ligature))
        return;
    // Made on the first contextual ligature of a subtable, after its glyphs have passed, and
    // shared by the later ones until prologue() clears the pointers.
    if (!contextSubtable) {
        const otl::LookupFlag flag = lookupsMade.back()->flag;
        otl::Lookup* chained = gsub->lookupsTable.createLookup(-1);
        chained->tableType = otl::GSUB;
        chained->lookupType = otl::GSubChainedContext;
        chained->flag = flag;
        contextSubtable = dynamic_cast<otl::LsChainedContext*>(chained->createSubtable());
        chained->addSubtable(contextSubtable);
        addFeature(chained->id);
        lookupsMade.push_back(chained);
        // The nested lookup gets no feature, or it would form the ligature without its context. It
        // has to be the last one in lookupsMade, because the rule record below takes its id from
        // there.
        otl::Lookup* nested = gsub->lookupsTable.createLookup(-1);
        nested->tableType = otl::GSUB;
        nested->lookupType = otl::GSubLigature;
        nested->flag = flag;
        nestedLigature = dynamic_cast<otl::LsLigature*>(nested->createSubtable());
        nested->addSubtable(nestedLigature);
        lookupsMade.push_back(nested);
    }
    if (!contextSubtable || !nestedLigature)
        return;
    auto id = [&](uint16_t index) { return glyphOrder->glyphIDByIndex(index); };
    // Splits the sequence into unmarked glyphs before, the first marked run, and unmarked glyphs
    // after it. Glyphs 5, 6, 7 with marks 0, 1, 1 give first = 1 and end = after = 3: 5 is
    // backtrack, 6 and 7 are input, and the lookahead is empty.
    size_t first = 0;
    while (first < sequence.size() && !marks[first])
        ++first;
    size_t end = first;
    while (end < sequence.size() && marks[end])
        ++end;
    size_t after = end;
    while (after < sequence.size() && !marks[after])
        ++after;
    std::list<unsigned> formed;
    for (size_t i = first; i < end; ++i)
        formed.push_back(id(sequence[i]));
    nestedLigature->addLigature(formed, id(ligature));
    otl::Context* rule = contextSubtable->addContext();
    // OpenType lists backtrack glyphs from the nearest outwards, so 4, 5 before the input are
    // stored as 5, 4.
    for (size_t i = first; i-- > 0;)
        rule->backtrack.elements.push_back(rule->createCoverage({id(sequence[i])}));
    for (size_t i = first; i < end; ++i)
        rule->input.elements.push_back(rule->createCoverage({id(sequence[i])}));
    for (size_t i = end; i < after; ++i)
        rule->lookahead.elements.push_back(rule->createCoverage({id(sequence[i])}));
    // Applies the nested lookup at input position 0, where its ligature takes in the whole input
    // run.
    rule->records.emplace_back(uint16_t(0), lookupsMade.back()->id);
}

} // namespace ot
