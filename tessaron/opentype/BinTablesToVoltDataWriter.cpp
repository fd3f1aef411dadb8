// Compiled layout as a VOLT project. VOLT has no nested lookups: a contextual lookup becomes the
// lookups it calls, each carrying the contexts of the rules that call it.
#include "tessaron/opentype/BinTablesToVoltDataWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/Context.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/LpCursive.h"
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LpMarkToLigature.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/opentype/OTTagNamesEngine.h"
#include "tessaron/opentype/VoltTsivData.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace volt {

namespace {

// Turns compiled GSUB and GPOS tables, the font's glyphs and the named coverages into the
// definitions of a VOLT project. BinTablesToVoltDataWriter::go drives it in a fixed order: naming
// lookups while walking scripts decides which lookups are converted, and converting them fills the
// anchors that are written after them. Lookup::dumpVOLT sends a contextual lookup to
// makeContextLookup and others to dumpNonContextVOLT, and both build on makeLookup. One compiled
// lookup may give none, one or several VOLT lookups, so the names of the results are recorded and
// the feature lists are rewritten at the end.
template <class T, class F> void eachSubtable(const otl::Lookup& lookup, F&& f)
{
    for (const otl::LookupSubtable* st : lookup.subtables)
        if (const T* t = dynamic_cast<const T*>(st))
            f(*t);
}

// A coverage of the names in order, each once.
VoltCoverage* coverageOfNames(const std::list<std::string>& names)
{
    // The list keeps the order of first appearance while the set detects repeats: a, b, a gives a,
    // b. Sorting here would lose the order of the caller's names.
    std::list<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& n : names)
        if (seen.insert(n).second)
            unique.push_back(n);
    // No names gives a coverage without items, not a null pointer. A single name is stored as a
    // plain glyph, and two or more are wrapped in one enum.
    auto* c = new VoltCoverage;
    if (unique.size() == 1) {
        c->items.push_back(new VoltGlyphName(unique.front()));
    } else if (!unique.empty()) {
        auto* e = new VoltEnum;
        for (const std::string& n : unique)
            e->items.push_back(new VoltGlyphName(n));
        c->items.push_back(e);
    }
    return c;
}

// Makes a new coverage from the glyphs of both and leaves the arguments as they were, so the
// caller still has to delete the old ones. Either may be null and then adds nothing. The glyphs a,
// b joined with b, c give a, b, c.
VoltCoverage* joined(const VoltCoverage* a, const VoltCoverage* b)
{
    std::list<std::string> names = a ? a->glyphSet() : std::list<std::string>();
    if (b)
        names.splice(names.end(), b->glyphSet());
    return coverageOfNames(names);
}

// Attachment subtables of one lookup share one VOLT definition: bases joined, marks joined by anchor.
void mergeAttachment(PositionAttachDefinition& into, PositionAttachDefinition& part)
{
    // The first part to bring bases hands over its coverage and targets whole. The swap leaves
    // null in the part, so the two definitions never hold the same coverage.
    if (!into.coverage) {
        std::swap(into.coverage, part.coverage);
        into.targets.splice(into.targets.end(), part.targets);
        return;
    }
    VoltCoverage* bases = joined(into.coverage, part.coverage);
    delete into.coverage;
    into.coverage = bases;
    for (auto& t : part.targets) {
        // Targets pair a mark coverage with an anchor name, and the name decides what belongs
        // together. If one part has acute on "top" and the next has grave on "top" and cedilla on
        // "bottom", the result has acute and grave on "top" and cedilla on "bottom".
        auto same = std::find_if(into.targets.begin(), into.targets.end(),
                                 [&t](const std::pair<VoltCoverage*, std::string>& e) { return e.second == t.second; });
        if (same == into.targets.end()) {
            into.targets.emplace_back(t.first, t.second);
            // The coverage now belongs to the merged definition. The pointer is nulled before the
            // part's targets are cleared, so that it does not have two owners.
            t.first = nullptr;
            continue;
        }
        VoltCoverage* marks = joined(same->first, t.first);
        delete same->first;
        same->first = marks;
    }
    part.targets.fullClear();
}

// Gives the group name without its leading "@", so "@marks" becomes "marks". A null array, or one
// that is not a GDEF group, gives an empty string, which makeLookup passes on as no group.
std::string printedGroup(const otl::GlyphIDsArr* array)
{
    if (!array || !array->isGDefGroup())
        return std::string();
    const std::string& n = array->getGroupName();
    return !n.empty() && n[0] == '@' ? n.substr(1) : n;
}

// Reverse chaining is not counted here, because dumpNonContextVOLT converts it with its own
// definition type. Extension types are not counted either.
bool contextual(otl::LookupType t)
{
    return t == otl::GPosContext || t == otl::GPosChainedContext || t == otl::GSubContext ||
           t == otl::GSubChainedContext;
}

} // namespace

void makeNonContextSub(const otl::Lookup& lookup, std::list<SubstitutionDefinition*>& out, const VoltGlyphNames& names)
{
    // All subtables write into the same definition, so a lookup with three subtables still gives
    // one body. The smart pointer holds it until release() hands it to the output list, and a type
    // not handled here leaves the list unchanged.
    std::unique_ptr<SubstitutionDefinition> d;
    switch (lookup.lookupType) {
    case otl::GSubSingle:
        d.reset(new SubstitutionSingleDefinition);
        eachSubtable<otl::LsSingle>(lookup, [&](const otl::LsSingle& s) { s.dumpVOLT(*d, names); });
        break;
    case otl::GSubMultiple:
    case otl::GSubAlternate:
        // Multiple and alternate lookups share the subtable class LsMultiple but need different
        // bodies: alternates are written as a single substitution definition.
        if (lookup.lookupType == otl::GSubMultiple)
            d.reset(new SubstitutionMultipleDefinition);
        else
            d.reset(new SubstitutionSingleDefinition);
        eachSubtable<otl::LsMultiple>(lookup, [&](const otl::LsMultiple& s) { s.dumpVOLT(*d, names); });
        break;
    case otl::GSubLigature:
        d.reset(new SubstitutionLigatureDefinition);
        eachSubtable<otl::LsLigature>(lookup, [&](const otl::LsLigature& s) { s.dumpVOLT(*d, names); });
        break;
    default:
        return;
    }
    out.push_back(d.release());
}

void makeNonContextPos(const otl::Lookup& lookup, std::list<PositionDefinition*>& out, const VoltGlyphNames& names,
                       VoltAnchorsList& anchors, VoltLigaturesComponentsList& components)
{
    switch (lookup.lookupType) {
    case otl::GPosSingle: {
        auto* d = new PositionAdjustSingleDefinition;
        eachSubtable<otl::LpSingle>(lookup, [&](const otl::LpSingle& s) { s.dumpVOLT(*d, names); });
        out.push_back(d);
        break;
    }
    case otl::GPosPair:
        // Pair subtables are not merged. Three of them give three bodies, which dumpNonContextVOLT
        // then numbers as separate lookups in subtable order.
        eachSubtable<otl::LpPair>(lookup, [&](const otl::LpPair& s) {
            auto* d = new PositionAdjustPairDefinition;
            s.dumpVOLT(*d, names);
            out.push_back(d);
        });
        break;
    case otl::GPosCursive: {
        auto* d = new PositionAttachCursiveDefinition;
        eachSubtable<otl::LpCursive>(lookup, [&](const otl::LpCursive& s) { s.dumpVOLT(*d, names, anchors); });
        // VOLT text cannot say a cursive attachment without an entry, and without one nothing
        // attaches: the lookup is left out.
        if (d->entryCoverages.empty()) {
            delete d;
            break;
        }
        out.push_back(d);
        break;
    }
    case otl::GPosMarkToBase:
    case otl::GPosMarkToMark:
    case otl::GPosMarkToLigature: {
        auto* d = new PositionAttachDefinition;
        // Each subtable is converted into a fresh part and then merged, so bases and marks found
        // in several subtables end up in one definition. Mark-to-mark has no branch of its own and
        // goes through LpMarkToBase, while ligatures also fill the component counts. Subtables of
        // other classes are skipped.
        for (const otl::LookupSubtable* st : lookup.subtables) {
            PositionAttachDefinition part;
            if (const auto* l = dynamic_cast<const otl::LpMarkToLigature*>(st))
                l->dumpVOLT(part, names, anchors, components);
            else if (const auto* b = dynamic_cast<const otl::LpMarkToBase*>(st))
                b->dumpVOLT(part, names, anchors);
            else
                continue;
            mergeAttachment(*d, part);
        }
        // The body is added even when no subtable gave bases, so it gets an empty coverage in
        // place of a null one.
        if (!d->coverage)
            d->coverage = new VoltCoverage;
        out.push_back(d);
        break;
    }
    default:
        break;
    }
}

LookupDefinition* makeLookup(const std::string& name, SubstitutionDefinition* substitution,
                             PositionDefinition* position, const otl::LookupFlag& flag, const otl::GDefTableData* gdef,
                             bool reversal, const std::string& comments, VoltContexts& contexts)
{
    // The compiled bits say what to ignore while VOLT says what to process, so the base bit 0x0002
    // and the mark bit 0x0008 are negated. Flags 0x0009 therefore mean right to left, bases
    // processed and marks skipped. The two group names come from the mark attachment class and the
    // mark filtering set.
    const uint16_t f = flag.flags;
    // Ignoring ligatures has no VOLT form and is dropped.
    return new LookupDefinition(name, !(f & 0x0002), !(f & 0x0008), printedGroup(flag.markAttachmentClass(gdef)),
                                printedGroup(flag.markFilteringSetCoverage(gdef)), (f & 0x0001) != 0, reversal,
                                comments, contexts, substitution, position, Location());
}

bool isComplexContext(const otl::Context& rule, const otl::LookupsTable* lookups)
{
    // The tests run from cheap to costly, and the later ones rely on the earlier. A rule without
    // records calls nothing and counts as simple here, and makeContextLookup sorts such rules out
    // as exceptions before it asks. Past the second test there is exactly one record, at position
    // 0.
    if (rule.records.empty())
        return false;
    if (rule.records.size() != 1 || rule.records.front().sequenceIndex != 0)
        return true;
    const otl::Lookup* called = lookups ? lookups->get(rule.records.front().lookupIndex) : nullptr;
    // A call into a missing lookup stays simple: its group then makes nothing.
    if (!called)
        return false;
    if (contextual(called->lookupType))
        return true;
    if (rule.input.elements.empty())
        return false;
    // A simple rule is written as the called lookup itself with a context added, so it acts on all
    // the glyphs that lookup takes. If the rule matches a and b but the lookup takes a, b and c,
    // the written lookup would also change c, so unequal sets make the rule complex. An input that
    // cannot be determined does the same.
    std::set<unsigned> input, source;
    for (const otl::Coverage* c : rule.input.elements)
        c->addTo(input);
    if (!rule.getDefaultInput(0, source, lookups))
        return true;
    return input != source;
}

bool makeContextLookup(const otl::Lookup& lookup, std::list<LookupDefinition*>& out, const otl::LookupsTable* lookups,
                       const VoltGlyphNames& names, VoltDataEnginesOut& engines)
{
    if (!contextual(lookup.lookupType))
        return false;
    const std::string name = lookup.name.empty() ? lookup.makeFeaName() : lookup.name;
    // Rules fall into three kinds: those that call nothing and so block, those needing a complex
    // context body, and simple ones grouped by the lookup they call. The map orders groups by
    // lookup index, so the results follow that index and not the order of the rules, while rules
    // within a group keep theirs.
    std::vector<const otl::Context*> exceptions, complex;
    std::map<int32_t, std::vector<const otl::Context*>> simple;
    eachSubtable<otl::LsChainedContext>(lookup, [&](const otl::LsChainedContext& st) {
        for (const otl::Context* rule : st.rules.elements) {
            if (rule->records.empty())
                exceptions.push_back(rule);
            else if (isComplexContext(*rule, lookups))
                complex.push_back(rule);
            else
                simple[rule->records.front().lookupIndex].push_back(rule);
        }
    });
    std::list<LookupDefinition*> made;
    for (const auto& group : simple) {
        std::list<LookupDefinition*> definitions;
        // The first rule of a group makes the lookups, and the other rules that call the same
        // lookup merely add their contexts to them below. Three rules calling lookup 5 thus share
        // one set of definitions instead of repeating its body three times.
        group.second.front()->dumpVOLTLookups(name, definitions, lookups, &names, engines);
        // An exception over other glyphs than the called lookup takes cannot stop it; carried into
        // this lookup it would stop glyphs the compiled rules let through.
        std::set<unsigned> source;
        // When the glyphs of the called lookup cannot be determined, or the exception has no
        // input, the exception is taken to block. Otherwise one shared glyph is enough: an
        // exception on x is left out if the lookup takes a and b, but kept if it takes x and a.
        const bool known = group.second.front()->getDefaultInput(0, source, lookups);
        auto blocks = [&](const otl::Context* e) {
            if (!known || e->input.elements.empty())
                return true;
            for (unsigned g : e->input.elements.front()->glyphs())
                if (source.count(g))
                    return true;
            return false;
        };
        for (LookupDefinition* d : definitions) {
            for (const otl::Context* e : exceptions) {
                if (!blocks(e))
                    continue;
                // The contexts are built anew for each definition, because splicing moves them out
                // of the list and a second definition would find it empty.
                VoltContexts c;
                otl::Context::dumpVOLTContext(e->backtrack, e->lookahead, c, &names, true);
                // Exceptions go in front of the contexts that allow the lookup, and the last
                // argument of dumpVOLTContext marks them as exceptions. With each one put at the
                // start, exceptions e1 and e2 end up as e2, e1, followed by the ordinary contexts.
                d->contexts.splice(d->contexts.begin(), c);
            }
            // Counting starts at 1 because the first rule of the group has already been given to
            // dumpVOLTLookups.
            for (size_t i = 1; i < group.second.size(); ++i) {
                VoltContexts c;
                otl::Context::dumpVOLTContext(group.second[i]->backtrack, group.second[i]->lookahead, c, &names, false);
                d->contexts.splice(d->contexts.end(), c);
            }
        }
        made.splice(made.end(), definitions);
    }
    for (const otl::Context* rule : complex) {
        VoltContexts c;
        otl::Context::dumpVOLTContext(rule->backtrack, rule->lookahead, c, &names, false);
        // Each complex rule gets a lookup of its own, made without a substitution or position
        // body. The calls of the rule go into the complex context body attached afterwards, while
        // backtrack and lookahead become ordinary contexts.
        LookupDefinition* d =
            makeLookup(name, nullptr, nullptr, lookup.flag, lookup.getGefTableLink(), false, lookup.comment, c);
        auto* body = new ComplexContextDefinition;
        body->kind = lookup.lookupType;
        rule->dumpVOLTComplexContext(*body, lookups, &names);
        d->setAsComplexContext(body);
        made.push_back(d);
    }
    // Numbers are given once all groups and complex rules are in, so they run through the whole
    // lookup. Two groups of one definition each and one complex rule give "name\1", "name\2" and
    // "name\3". A single result is not renamed.
    if (made.size() > 1) {
        int i = 1;
        for (LookupDefinition* d : made)
            d->name = name + "\\" + std::to_string(i++);
    }
    out.splice(out.end(), made);
    return true;
}

} // namespace volt

namespace otl {

void Lookup::dumpVOLT(std::list<volt::LookupDefinition*>& out, const LookupsTable* lookups,
                      const volt::VoltGlyphNames& names, volt::VoltDataEnginesOut& engines) const
{
    // Extension types take the contextual branch too, but makeContextLookup turns down types that
    // contextual() does not list, so they add nothing to the output. Reverse chaining goes through
    // the default branch.
    switch (lookupType) {
    case GPosContext:
    case GPosChainedContext:
    case GPosExtension:
    case GSubContext:
    case GSubChainedContext:
    case GSubExtension:
        volt::makeContextLookup(*this, out, lookups, names, engines);
        return;
    default:
        dumpNonContextVOLT(name.empty() ? makeFeaName() : name, out, names, engines);
    }
}

void Lookup::dumpNonContextVOLT(const std::string& base, std::list<volt::LookupDefinition*>& out,
                                const volt::VoltGlyphNames& names, volt::VoltDataEnginesOut& engines) const
{
    const GDefTableData* gdef = getGefTableLink();
    // A part number is added only when there are several results: for the base "kern", a count of
    // 1 gives "kern" and a count of 2 gives "kern\1" and "kern\2".
    auto numbered = [&base](size_t count, int i) { return count > 1 ? base + "\\" + std::to_string(i) : base; };
    if (tableType == GPOS) {
        // These stand in when the caller passes no anchor or component list. The conversions take
        // references and need something to write to, and what they write here is dropped on
        // return.
        volt::VoltAnchorsList noAnchors;
        volt::VoltLigaturesComponentsList noComponents;
        std::list<volt::PositionDefinition*> bodies;
        volt::makeNonContextPos(*this, bodies, names, engines.anchors ? *engines.anchors : noAnchors,
                                engines.components ? *engines.components : noComponents);
        int i = 1;
        const size_t count = bodies.size();
        for (volt::PositionDefinition* p : bodies) {
            // makeLookup takes over the contexts it is given, so each call gets its own empty
            // list. The suffix of a position body follows the number, and a changed name is later
            // picked up in putVoltLookups.
            volt::VoltContexts none;
            out.push_back(volt::makeLookup(numbered(count, i++) + p->nameSuffix, nullptr, p, flag, gdef, false,
                                           comment, none));
        }
        return;
    }
    if (lookupType == GSubReverseChainedContext) {
        // The subtables are counted first because the name of the first one already depends on
        // whether others follow. Only reverse chaining subtables count, so the numbers have no
        // gaps.
        size_t count = 0;
        for (const LookupSubtable* st : subtables)
            count += dynamic_cast<const LsReverseChainedContext*>(st) != nullptr;
        int i = 1;
        for (const LookupSubtable* st : subtables) {
            const auto* r = dynamic_cast<const LsReverseChainedContext*>(st);
            if (!r)
                continue;
            auto* body = new volt::SubstitutionReverseChainingSingleDefinition;
            volt::VoltContexts contexts;
            r->dumpVOLT(contexts, body, &names);
            out.push_back(volt::makeLookup(numbered(count, i++), body, nullptr, flag, gdef, true, comment, contexts));
        }
        return;
    }
    // makeNonContextSub gives at most one body, so the base name is used without a number.
    std::list<volt::SubstitutionDefinition*> bodies;
    volt::makeNonContextSub(*this, bodies, names);
    for (volt::SubstitutionDefinition* s : bodies) {
        volt::VoltContexts none;
        out.push_back(volt::makeLookup(base, s, nullptr, flag, gdef, false, comment, none));
    }
}

namespace {

// Compares the tag stored in each entry, not the key of the map, and skips null entries. The
// result still belongs to the table, and null means that the tag is not there yet.
template <class Table> typename Table::Map::mapped_type findByTag(Table& table, const std::string& tag)
{
    for (auto& e : table.getData())
        if (e.second && e.second->tag == tag)
            return e.second;
    return nullptr;
}

// Takes the first that is there: the name kept in the source, the name registered for the tag,
// then the text of the tag itself.
std::string displayName(const std::string& own, const ot::Tag& tag, TagType kind)
{
    if (!own.empty())
        return own;
    std::string name;
    if (_tags.findTagName(tag, kind, name) && !name.empty())
        return name;
    return tag.text();
}

} // namespace

bool BinTablesToVoltDataWriter::go(VOLT_TSIV_Data& source, const ts::Font* font, volt::VoltData& target,
                                   volt::VoltGlyphNames* names)
{
    volt::VoltGlyphNames* service = names ? names : this;
    // The name service needs the project's groups before anything is converted, since both the
    // group names and the subtable conversions go through it. Without a service from the caller
    // the writer serves as its own.
    service->groups = &target.groups;
    names_ = service;
    // The put methods read these pointers, so they must be set before any of them is called. They
    // are not owned and point into the caller's source.
    source_ = &source;
    gsub_ = &source.binData.gsub;
    gpos_ = &source.binData.gpos;
    if (font)
        putVoltGlyphs(font->glyphs, target.glyphs);
    putVoltGroups(target.groups);
    // Scripts come before lookups because this walk names the lookups that features use, and
    // putVoltLookups skips any lookup without a name. Substitution goes first, so it has first
    // claim on a name that both tables use.
    putVoltScripts(1, target.scripts);
    putVoltScripts(2, target.scripts);
    volt::VoltDataEnginesOut engines{&target.ligaturesComponents, &anchors};
    putVoltLookups(target.lookups, engines);
    // Anchors must wait until the lookups are converted, which is what collects them. They also
    // need the glyph indices filled by putVoltGlyphs.
    putVoltAnchors(target.anchors);

    // Features name what was made: lookups that made nothing go, split ones list their parts.
    for (auto& s : target.scripts.getData()) {
        if (!s.second)
            continue;
        for (auto& l : s.second->langs.getData()) {
            if (!l.second)
                continue;
            for (auto& f : l.second->features.getData()) {
                if (!f.second)
                    continue;
                std::list<std::string> list;
                auto listed = [&list](const std::string& n) {
                    return std::find(list.begin(), list.end(), n) != list.end();
                };
                // If "kern" was split into "kern\1" and "kern\2", the project has no "kern", and
                // the two parts take its place in the list. A name found neither in the project
                // nor among the split ones is dropped. The order of the feature's lookups is kept.
                for (const std::string& n : f.second->lookups) {
                    if (target.lookups.contains(n))
                        list.push_back(n);
                    auto split = splitNames.find(n);
                    if (split == splitNames.end())
                        continue;
                    for (const std::string& m : split->second)
                        if (!listed(m))
                            list.push_back(m);
                }
                f.second->lookups = std::move(list);
            }
        }
    }

    // These settings are fixed values and do not depend on the source font.
    target.gridSizes.push_back(new volt::SettingDefinition(volt::GRID_PPEM, {20}, volt::Location()));
    target.presentationSizes.push_back(new volt::SettingDefinition(volt::PRESENTATION_PPEM, {72}, volt::Location()));
    target.positioningSizes.push_back(new volt::SettingDefinition(volt::PPOSITIONING_PPEM, {144}, volt::Location()));
    target.cmapFormats.push_back(new volt::SettingDefinition(volt::CMAP_FORMAT, {1, 0, 0}, volt::Location()));
    target.cmapFormats.push_back(new volt::SettingDefinition(volt::CMAP_FORMAT, {3, 1, 4}, volt::Location()));
    target.compilerFlags.push_back(volt::COMPILER_USEEXTENSIONLOOKUPS);
    target.compilerFlags.push_back(volt::COMPILER_USEPAIRPOSFORMAT2);
    return true;
}

// Counts carets whatever the class of the glyph, so a base glyph without carets gives 1 and a
// ligature with two carets gives 3.
int BinTablesToVoltDataWriter::getComponentsNum(const ts::Glyph& glyph)
{
    // The glyph keeps one caret between each two components.
    return int(glyph.carets.size()) + 1;
}

void BinTablesToVoltDataWriter::putVoltGlyphs(const std::list<ts::Glyph*>& glyphs, volt::VoltGlyphs& table)
{
    // .notdef, null, carriage return and space lead the table, as VOLT expects.
    volt::GlyphDefinition* held[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const ts::Glyph* g : glyphs) {
        if (!g)
            continue;
        // The class numbers are those of GDEF. Class 1, no class and unknown values all become
        // base glyphs.
        volt::VoltGlyphType type = volt::VoltGlyphBase;
        switch (g->otGlyphClass) {
        case 2:
            type = volt::VoltGlyphLigature;
            break;
        case 3:
            type = volt::VoltGlyphMark;
            break;
        case 4:
            type = volt::VoltGlyphComponent;
            break;
        default:
            break;
        }
        const std::string name = names_->getGlyphName(_names.id(g->name));
        std::list<unsigned> unicodes(g->unicodes.begin(), g->unicodes.end());
        auto* d = new volt::GlyphDefinition(name, 0, unicodes, type, getComponentsNum(*g), volt::Location());
        int slot = -1;
        // The name .notdef is tested before the code points. Of these only the first counts: a
        // glyph with 32 and 160 is taken as the space, one with 160 and 32 is not. The first glyph
        // to claim a slot is held back, and later ones join the table in their normal place.
        if (g->name == ".notdef")
            slot = 0;
        else if (!g->unicodes.empty())
            slot = g->unicodes.front() == 0 ? 1 : g->unicodes.front() == 13 ? 2 : g->unicodes.front() == 32 ? 3 : -1;
        if (slot >= 0 && !held[slot]) {
            held[slot] = d;
            continue;
        }
        // The table may refuse a definition, which then still belongs to this method and must be
        // deleted.
        if (!table.add(d))
            delete d;
    }
    // The held glyphs are put at the front one by one, so they go in backwards: space first and
    // .notdef last, which leaves .notdef at the head.
    for (int slot = 3; slot >= 0; --slot)
        if (held[slot] && !table.add(held[slot], true))
            delete held[slot];
    // Glyphs were created with id 0 because moving the leading ones changes the positions. The
    // final ids follow the finished order, and putVoltAnchors looks them up by glyph name.
    int32_t id = 0;
    for (volt::GlyphDefinition* d : table.getList()) {
        d->id = id++;
        glyphIndices[d->name] = d->id;
    }
}

void BinTablesToVoltDataWriter::putVoltGroups(volt::VoltGroups& groups)
{
    for (const NamedCoverage& c : source_->binData.namedCoverages.coverages) {
        if (c.name.empty() || !c.toPrintInFeaAsNamedCoverage())
            continue;
        std::list<std::string> glyphNames;
        for (unsigned id : c.glyphs())
            glyphNames.push_back(names_->getGlyphName(id));
        // An unordered coverage is sorted by glyph name, not by glyph id. For an ordered one the
        // sequence carries meaning, so it is left alone.
        if (!c.ordered)
            glyphNames.sort();
        auto* items = new volt::VoltEnum;
        for (const std::string& n : glyphNames)
            items->items.push_back(new volt::VoltGlyphName(n));
        auto* group = new volt::GroupDefinition(names_->groupNameToPrint(c.name), items, volt::Location());
        if (!groups.add(group))
            delete group;
    }
}

void BinTablesToVoltDataWriter::putVoltScripts(int tableType, volt::VoltScripts& scripts)
{
    FeaturesData* data = tableType == 1 ? gsub_ : tableType == 2 ? gpos_ : nullptr;
    if (!data)
        return;
    // Each table has its own map because indices are counted per table: index 3 in GSUB and index
    // 3 in GPOS are different lookups.
    auto& lookupNames = tableType == 1 ? gsubLookupNames : gposLookupNames;
    for (auto& s : data->scripts) {
        const std::string scriptTag = s.first.text();
        // Both tables write into the same script tree. If GSUB has already made a script, GPOS
        // extends its languages and features in place; otherwise the new lists are filled first
        // and a definition is made from them after the inner loop. The same pattern repeats for
        // languages and features, so a feature tag found in both tables ends up with the lookups
        // of both.
        volt::ScriptDefinition* script = findByTag(scripts, scriptTag);
        volt::VoltLangs newLangs;
        volt::VoltLangs& langs = script ? script->langs : newLangs;
        for (auto& l : s.second.languages) {
            const std::string langTag = l.first.text();
            volt::LangDefinition* lang = findByTag(langs, langTag);
            volt::VoltFeatures newFeatures;
            volt::VoltFeatures& features = lang ? lang->features : newFeatures;
            for (auto& f : l.second.features) {
                const std::string featureTag = f.first.text();
                volt::FeatureDefinition* feature = findByTag(features, featureTag);
                std::list<std::string> newLookups;
                std::list<std::string>& lookups = feature ? feature->lookups : newLookups;
                for (int32_t index : f.second.lookups) {
                    auto known = lookupNames.find(index);
                    if (known == lookupNames.end()) {
                        // A lookup is named the first time a feature uses it, and later uses find
                        // the name in the map. An index without a lookup is skipped. The name is
                        // also written back to the lookup, since dumpVOLT builds its results from
                        // it.
                        Lookup* lookup = data->lookupsTable.get(index);
                        if (!lookup)
                            continue;
                        lookup->name = voltLookupName(*lookup);
                        known = lookupNames.emplace(index, lookup->name).first;
                    }
                    if (std::find(lookups.begin(), lookups.end(), known->second) == lookups.end())
                        lookups.push_back(known->second);
                }
                if (!feature) {
                    auto* d = new volt::FeatureDefinition(displayName(f.second.name, f.first, TagType::Feature),
                                                          featureTag, newLookups, volt::Location());
                    if (!features.add(d))
                        delete d;
                }
            }
            if (!lang) {
                auto* d = new volt::LangDefinition(displayName(l.second.name, l.first, TagType::LanguageSystem),
                                                   langTag, newFeatures, volt::Location());
                if (!langs.add(d))
                    delete d;
            }
        }
        if (!script) {
            auto* d = new volt::ScriptDefinition(displayName(s.second.name, s.first, TagType::Script), scriptTag,
                                                 newLangs, volt::Location());
            if (!scripts.add(d))
                delete d;
        }
    }
}

std::string BinTablesToVoltDataWriter::voltLookupName(const Lookup& lookup)
{
    // VOLT reads only names that begin with a letter, and both tables share one list of names.
    std::string name = lookup.name;
    // Drops everything before the first letter, so "1_kern" becomes "kern". A name without
    // letters, such as "12", ends up empty and falls back to the feature-file name.
    size_t first = 0;
    while (first < name.size() && !std::isalpha(static_cast<unsigned char>(name[first])))
        ++first;
    name.erase(0, first);
    if (name.empty())
        name = lookup.makeFeaName();
    const std::string base = name;
    // insert() fails while the name is taken, so the loop both tests and reserves. If "kern" is in
    // use the next lookup becomes "kern_2", then "kern_3", with the number added to the base and
    // not to the previous try.
    for (int i = 2; !usedLookupNames_.insert(name).second; ++i)
        name = base + "_" + std::to_string(i);
    return name;
}

void BinTablesToVoltDataWriter::putVoltLookups(volt::VoltLookups& lookups, volt::VoltDataEnginesOut& engines)
{
    for (int t = 1; t <= 2; ++t) {
        FeaturesData* data = t == 1 ? gsub_ : gpos_;
        const auto& lookupNames = t == 1 ? gsubLookupNames : gposLookupNames;
        for (const auto& e : data->lookupsTable.lookups) {
            // Lookups that no feature lists are not written on their own. One called only from a
            // contextual rule reaches the project through the lookups made for that rule.
            if (!e.second || !lookupNames.count(e.first))
                continue;
            std::list<volt::LookupDefinition*> made;
            e.second->dumpVOLT(made, &data->lookupsTable, *names_, engines);
            for (volt::LookupDefinition* d : made) {
                // Any result whose name differs from the source lookup, through a part number or a
                // suffix, is recorded so that go can put it into the feature lists. The name is
                // read before add(), since a refused definition is deleted.
                if (d->name != e.second->name)
                    splitNames[e.second->name].push_back(d->name);
                if (!lookups.add(d))
                    delete d;
            }
        }
    }
}

void BinTablesToVoltDataWriter::putVoltAnchors(std::list<volt::AnchorDefinition*>& list)
{
    for (const auto& e : anchors.getData()) {
        const std::string& glyph = names_->getGlyphName(std::get<1>(e.first));
        // An anchor is written with the bare glyph name; one on a glyph without a name cannot be read.
        if (glyph.empty())
            continue;
        auto index = glyphIndices.find(glyph);
        // A glyph that is not in the glyph table gets index 0. The position is copied, so the
        // definition does not share it with the anchors map, and a null one becomes a default
        // position.
        list.push_back(new volt::AnchorDefinition(std::get<0>(e.first), index == glyphIndices.end() ? 0 : index->second,
                                                  glyph, std::get<2>(e.first), false,
                                                  new volt::VoltPosData(e.second ? *e.second : volt::VoltPosData()),
                                                  volt::Location()));
    }
}

} // namespace otl
