// A VOLT project turned into compiled layout: glyph identifiers, groups as named classes, anchors,
// lookups with their subtables and flags, and the script, language and feature lists.
#include "tessaron/opentype/VoltTsivData.h"

#include "tessaron/opentype/BinTablesToVoltDataWriter.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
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
#include "tessaron/opentype/VoltParser.h"

#include <algorithm>
#include <memory>

namespace volt {

namespace {

// Converts a parsed VOLT project into GSUB and GPOS data, and hands compiled data to a writer for
// the way back. Loading parses the text into voltData, empties both tables and runs
// VoltDataToBinTablesWriter, which resolves glyphs, groups, anchors, lookups and scripts in that
// order because later steps use the identifiers and maps filled by earlier ones. A lookup with
// contexts becomes two: an inner one that does the work and a chained one that points to it. Free
// functions in volt build the subtables and flags; a subtable that cannot be built comes back as
// null.
bool onePart(const LookupDefinition& d)
{
    // The negations turn the pointers into booleans, so the test is true when both parts are set
    // or neither is. Exactly one must be present, since it decides between GSUB and GPOS.
    if (!d.substitution == !d.position) {
        voltWarningMessage("Expected sub or pos lookup data " + d.name);
        return false;
    }
    return true;
}

// Runs a conversion; what it throws is reported and the subtable dropped.
template <class F> otl::LookupSubtable* converted(otl::LookupSubtable* st, F&& convert)
{
    // Holds the new subtable during the conversion so that a throw frees it; release() hands it to
    // the caller only once the conversion has finished.
    std::unique_ptr<otl::LookupSubtable> owned(st);
    try {
        convert(owned.get());
    } catch (const VoltLibError& e) {
        e.say();
        return nullptr;
    } catch (const VoltParserAssertException& e) {
        e.say();
        return nullptr;
    } catch (...) {
        return nullptr;
    }
    return owned.release();
}

} // namespace

// Asks the definition for its lookup type, creates an empty subtable of that type and fills it
// from the substitution or position part. The contexts are ignored here, except for the reverse
// chained type, which takes them itself.
otl::LookupSubtable* makeNonContextLookupSubtable(const LookupDefinition& d, otl::NamedCoverages** store,
                                                  const DataFromLookupName& name, const VoltGlyphNames& names,
                                                  const VoltDataEnginesIn& engines)
{
    if (!onePart(d))
        return nullptr;
    const int type = d.getBaseLookupTypeBin(engines.types);
    const otl::LookupType lt = otl::LookupType(type);
    otl::LookupSubtable* st = otl::Lookup::createSubtable(otl::getTableType(lt), lt, store);
    if (!st)
        return nullptr;
    // Empty lists used when the engines carry no anchors or components, so the conversions can
    // take references without testing for null.
    static const VoltAnchorsList noAnchors;
    static const VoltLigaturesComponentsList noComponents;
    const VoltAnchorsList& anchors = engines.anchors ? *engines.anchors : noAnchors;
    return converted(st, [&](otl::LookupSubtable* s) {
        // The casts below depend on this being the same type that createSubtable was given above.
        // A new case must name the class that createSubtable returns for its type.
        switch (type) {
        case otl::GSubSingle:
            static_cast<otl::LsSingle*>(s)->getVOLT(*d.substitution, names);
            break;
        // Multiple and alternate substitutions share one subtable class, so one call serves both.
        case otl::GSubMultiple:
        case otl::GSubAlternate:
            static_cast<otl::LsMultiple*>(s)->getVOLT(*d.substitution, names);
            break;
        case otl::GSubLigature:
            static_cast<otl::LsLigature*>(s)->getVOLT(*d.substitution, names);
            break;
        case otl::GSubReverseChainedContext:
            static_cast<otl::LsReverseChainedContext*>(s)->getVOLT(d.contexts, d.substitution, &names);
            break;
        case otl::GPosSingle:
            static_cast<otl::LpSingle*>(s)->getVOLT(*static_cast<const PositionAdjustSingleDefinition*>(d.position),
                                                    names);
            break;
        // The pair format comes from the lookup's name, not from the definition's position data.
        case otl::GPosPair:
            static_cast<otl::LpPair*>(s)->getVOLT(*static_cast<const PositionAdjustPairDefinition*>(d.position),
                                                  name.pairPosFormat, names);
            break;
        case otl::GPosCursive:
            static_cast<otl::LpCursive*>(s)->getVOLT(*static_cast<const PositionAttachCursiveDefinition*>(d.position),
                                                     names, anchors);
            break;
        case otl::GPosMarkToBase:
        case otl::GPosMarkToMark:
            static_cast<otl::LpMarkToBase*>(s)->getVOLT(*static_cast<const PositionAttachDefinition*>(d.position),
                                                        names, anchors);
            break;
        case otl::GPosMarkToLigature:
            static_cast<otl::LpMarkToLigature*>(s)->getVOLT(*static_cast<const PositionAttachDefinition*>(d.position),
                                                            names, anchors,
                                                            engines.components ? *engines.components : noComponents);
            break;
        default:
            // Thrown inside converted, so it is reported there, the subtable is freed and the
            // caller gets null.
            throw VoltParserAssertException("Unknown VOLT lookup kind");
        }
    });
}

// Builds the chained context subtable, whose action is to apply the lookup with id nestedIndex.
// That lookup must already exist, because its id is passed in here. The same class serves GSUB and
// GPOS; the part that is set picks the table.
otl::LookupSubtable* makeContextLookupSubtable(const LookupDefinition& d, otl::NamedCoverages** store,
                                               int32_t nestedIndex, const VoltGlyphNames& names)
{
    if (!onePart(d))
        return nullptr;
    const bool sub = d.substitution != nullptr;
    otl::LookupSubtable* st = otl::Lookup::createSubtable(sub ? otl::GSUB : otl::GPOS,
                                                          sub ? otl::GSubChainedContext : otl::GPosChainedContext, store);
    return converted(st, [&](otl::LookupSubtable* s) {
        static_cast<otl::LsChainedContext*>(s)->getVOLT(&d, nestedIndex, &names);
    });
}

// Gives the lookup the type of its subtable, attaches the subtable and copies name, comment and
// flags. It runs again for each further subtable of a shared lookup. The name set here is the full
// one from the definition, which makeLookupFromVolt then replaces with the base name.
void putLookupData(const LookupDefinition& d, otl::Lookup* lookup, otl::LookupSubtable* subtable)
{
    if (!lookup || !subtable)
        return;
    lookup->tableType = subtable->tableType;
    lookup->lookupType = subtable->lookupType;
    lookup->addSubtable(subtable);
    lookup->name = d.name;
    lookup->comment = d.comment;
    getVOLTLookupFlag(d, lookup->flag, lookup->namedCoverages ? *lookup->namedCoverages : nullptr);
}

// Adds OpenType lookup flag bits to those already present. A right-to-left lookup that skips
// bases, for instance, gets 0x0001 | 0x0002 = 0x0003. Marks are then handled by the first rule
// that fits: skip them all, restrict them to one attachment class, or restrict them to one glyph
// set.
void getVOLTLookupFlag(const LookupDefinition& d, otl::LookupFlag& flag, otl::NamedCoverages* store)
{
    if (d.rightToLeft)
        flag.flags |= 0x0001;
    if (!d.processBase)
        flag.flags |= 0x0002;
    if (!d.processMarks) {
        // With all marks skipped, a mark class or glyph set would have nothing left to select, so
        // neither is looked up.
        flag.flags |= 0x0008;
        return;
    }
    otl::GDefTableData* gdef = store ? store->gdef : nullptr;
    if (!gdef)
        return;
    // A named coverage used by a lookup flag is kept as a named class and copied into GDEF.
    auto fromCoverage = [store](const std::string& name, otl::GlyphIDsArr* target) {
        // The copy keeps the coverage's id as its groupId, which ties the GDEF entry to the named
        // class it came from. The cast is needed because the coverage is held through a pointer to
        // const while gdefGroup must be set on it.
        const otl::NamedCoverage* c = store->getNamedCoverage(name);
        if (!c)
            return false;
        target->set(c->glyphs());
        target->groupId = c->id;
        const_cast<otl::NamedCoverage*>(c)->gdefGroup = true;
        return true;
    };
    if (!d.markClassName.empty()) {
        uint16_t cls = 0;
        // A class already registered under this name is reused, so lookups naming the same mark
        // class share one GDEF class. If the name is unknown to the store as well, the function
        // returns with no mark class set.
        if (!gdef->markAttachClassDef.getClassByGroupName(d.markClassName, cls)) {
            std::unique_ptr<otl::GlyphIDsArr> a(new otl::GlyphIDsArr(gdef->markAttachClassDef.namedCoverages));
            if (!fromCoverage(d.markClassName, a.get()))
                return;
            cls = gdef->markAttachClassDef.addClass(a.release());
        }
        flag.setMarkAttachementTypeMask(cls);
        return;
    }
    // Reached only when no mark class is named, so a class takes precedence over a glyph set.
    if (!d.markGlyphSetName.empty()) {
        uint16_t set = 0;
        if (!gdef->markGlyphSetsDef.getIndxByGroupName(d.markGlyphSetName, set)) {
            std::unique_ptr<otl::Coverage> c(new otl::Coverage(gdef->markGlyphSetsDef.link));
            if (!fromCoverage(d.markGlyphSetName, c.get()))
                return;
            set = gdef->markGlyphSetsDef.addCoverage(c.release());
        }
        // The bit and the index are set together, and only once the set is known to exist in GDEF;
        // the bit tells a reader of the lookup that a set index follows.
        flag.flags |= 0x0010;
        flag.markFilteringSet = set;
    }
}

} // namespace volt

namespace otl {

void VOLT_TSIV_Data::clear()
{
    binData.clear();
    voltData.clear();
}

// Names the coverages and lookups right after the copy, since VOLT text refers to groups and
// lookups by name. It works on the copy, so the source keeps its own names.
void VOLT_TSIV_Data::fromBinData(const FeaBinData& source)
{
    binData = source;
    binData.namingCoverages(FeaBinData::NamingForVolt);
    binData.namingLookups();
}

// Parses the text into voltData and compiles it at once. If nothing was parsed the result is false
// and the compiled tables keep their previous content, because they are cleared only in
// putVoltData.
bool VOLT_TSIV_Data::loadVoltTSIVTable(std::istream& in, const GlyphOrder* order)
{
    voltData.clear();
    // Set before parsing, so that group names are already compared by this rule when the parser
    // adds and looks up groups.
    voltData.groups.setCaseInsensitive(volt::VoltOptions::bGroupNamesAreCaseInsensitive);
    volt::VoltParser parser;
    parser.go(&in, voltData);
    if (voltData.empty())
        return false;
    return putVoltData(voltData, order);
}

// Replaces the lookups and scripts of both tables. A new writer is used for each call, so its
// glyph, anchor and lookup maps start out empty.
bool VOLT_TSIV_Data::putVoltData(const volt::VoltData& data, const GlyphOrder* order)
{
    binData.gsub.clearAll();
    binData.gpos.clearAll();
    VoltDataToBinTablesWriter writer;
    return writer.go(data, *this, order);
}

void VOLT_TSIV_Data::dumpVoltTSIVTable(std::ostream& out, const ts::Font* font, volt::VoltGlyphNames* names)
{
    if (!font)
        return;
    // Uses a temporary project, so dumping leaves the member voltData as it was.
    volt::VoltData data;
    makeVoltData(data, font, names);
    if (!data.empty())
        data.dumpVoltTSIVTable(out);
}

void VOLT_TSIV_Data::makeVoltData(volt::VoltData& data, const ts::Font* font, volt::VoltGlyphNames* names)
{
    if (!font)
        return;
    BinTablesToVoltDataWriter writer;
    writer.go(*this, font, data, names);
}

// Runs the steps in order of dependence and returns false when one throws. What earlier steps have
// written to the target stays there in that case.
bool VoltDataToBinTablesWriter::go(const volt::VoltData& data, VOLT_TSIV_Data& target, const GlyphOrder* order)
{
    FeaBinData& bin = target.binData;
    // Points into the project being converted, so the data must live as long as the writer uses
    // its groups.
    groups = &data.groups;
    try {
        getVoltGlyphs(data, order);
        std::map<std::string, int> first, second;
        // Collects the group names that lookups use on the first and second side of kerning pairs;
        // getVoltGroups needs both maps to choose the kind of each class.
        volt::VoltData::registerKernCoverage(data.lookups, first, second);
        getVoltGroups(data, bin, first, second);
        getVoltAnchors(data);
        const volt::VoltDataEnginesIn engines{&data.ligaturesComponents, &data.glyphTypes, &anchors};
        // Must come before the scripts, which find their lookups through the name maps filled
        // here.
        getVoltLookups(data, bin, engines);
        getVoltScripts(1, data.scripts, bin);
        getVoltScripts(2, data.scripts, bin);
        bin.namingCoverages(FeaBinData::NamingForVolt);
    } catch (const VoltParserAssertException& e) {
        e.say();
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

// Gives each glyph name its identifier. With a glyph order the definition's index is translated,
// and one outside 0 to 0xFFFF, such as -1 or 70000, gives 0; without an order the name alone
// decides. An identifier of 0 causes a warning but is still registered, so one missing glyph does
// not stop the conversion.
void VoltDataToBinTablesWriter::getVoltGlyphs(const volt::VoltData& data, const GlyphOrder* order)
{
    for (const volt::GlyphDefinition* g : data.glyphs.getList()) {
        unsigned id = 0;
        if (order)
            id = g->id >= 0 && g->id <= 0xFFFF ? order->glyphIDByIndex(uint16_t(g->id)) : 0;
        else
            id = _names.id(g->name);
        if (!id)
            volt::voltWarningMessage("Glyph \"" + g->name + "\" is not found in font's GlyphOrder");
        set(g->name, id);
    }
}

// Rebuilds the named coverages from the project's groups. A group used on both sides of kerning
// pairs is registered twice, as a left and as a right class under the same name; one used on
// neither side becomes an ordinary named class.
void VoltDataToBinTablesWriter::getVoltGroups(const volt::VoltData& data, FeaBinData& bin,
                                               const std::map<std::string, int>& first,
                                               const std::map<std::string, int>& second)
{
    bin.namedCoverages.clearNamedCoverages();
    for (const auto& e : data.groups.getData()) {
        if (!e.second)
            continue;
        std::list<unsigned> ids;
        for (const std::string& n : e.second->glyphSet())
            ids.push_back(getGlyphID(n));
        // Builds a fresh array for each registration, so that nothing done to one can affect
        // another made from the same group.
        auto array = [&ids]() {
            GlyphIDsArr a;
            a.set(ids);
            return a;
        };
        const bool left = first.count(e.first) != 0, right = second.count(e.first) != 0;
        if (left) {
            GlyphIDsArr a = array();
            bin.namedCoverages.addKernClass(&a, ts::KerningLeft, e.first, 1);
        }
        if (right) {
            GlyphIDsArr a = array();
            bin.namedCoverages.addKernClass(&a, ts::KerningRight, e.first, 1);
        }
        if (!left && !right) {
            GlyphIDsArr a = array();
            bin.namedCoverages.addNamedClass(&a, true, e.first);
        }
    }
}

void VoltDataToBinTablesWriter::getVoltAnchors(const volt::VoltData& data)
{
    // Each anchor gets its own allocated copy of the position, so the anchor list does not point
    // into the project. An anchor without a position gets a default one.
    for (const volt::AnchorDefinition* a : data.anchors)
        anchors.setGlyphAnchor(a->name, getGlyphID(a->glyphName), a->component,
                               new volt::VoltPosData(a->position ? *a->position : volt::VoltPosData()));
}

void VoltDataToBinTablesWriter::getVoltLookups(const volt::VoltData& data, FeaBinData& bin,
                                               const volt::VoltDataEnginesIn& engines)
{
    // Each definition takes at most one main number, so with 10 lookups the main ones stay within
    // 1 to 10 and the nested ones start at 11. The two ranges cannot meet, and as both tables draw
    // on the same counters, no number is handed out twice.
    int32_t main = 1, nested = int32_t(data.lookups.size()) + 1;
    try {
        for (const volt::LookupDefinition* d : data.lookups.getList()) {
            const bool sub = d->substitution != nullptr;
            if (!sub && !d->position) {
                volt::voltWarningMessage("Error of creating Lookup " + d->name);
                continue;
            }
            // The table chosen here also decides which name map receives the id. The key is the
            // full name from the definition, which is how features refer to the lookup.
            FeaturesData& table = sub ? bin.gsub : bin.gpos;
            Lookup* l = makeLookupFromVolt(table.lookupsTable, *d, engines, main, nested);
            if (!l) {
                volt::voltWarningMessage("Error of creating Lookup " + d->name);
                continue;
            }
            (sub ? gsubLookups : gposLookups)[d->name] = l->id;
        }
    } catch (const VoltParserAssertException& e) {
        // An exception that gets this far ends the loop, but lookups already made remain and the
        // conversion goes on to the scripts.
        e.say();
    } catch (...) {
    }
}

// Turns one definition into a subtable of a new or an existing main lookup, plus an inner lookup
// when there are contexts. It returns the main lookup, the one that features should refer to, or
// null on failure.
Lookup* VoltDataToBinTablesWriter::makeLookupFromVolt(LookupsTable& table, const volt::LookupDefinition& d,
                                                      const volt::VoltDataEnginesIn& engines, int32_t& main,
                                                      int32_t& nested)
{
    volt::DataFromLookupName name;
    std::string base;
    name.getData(d.name, base);
    // A substitution of kind 4 takes the plain path even with contexts, so no inner lookup is made
    // for it.
    const bool contextual = !d.contexts.empty() && !(d.substitution && d.substitution->kind == 4);
    NamedCoverages** store = &table.namedCoverages;
    // Built before any lookup is created, so a failure here leaves the table unchanged and uses up
    // no number.
    LookupSubtable* st = volt::makeNonContextLookupSubtable(d, store, name, *this, engines);
    if (!st) {
        volt::voltWarningMessage("Error of lookup creating " + d.name);
        return nullptr;
    }
    // Definitions numbered above 1 join the lookup that already carries their base name. With base
    // "kern", number 1 creates a lookup and number 2 finds it and adds its subtable there; if none
    // is found, a new one is made.
    auto mainLookup = [&]() -> Lookup* {
        if (name.subtableNumber > 1)
            for (auto& e : table.lookups)
                if (e.second && e.second->name == base)
                    return e.second;
        return table.createLookup(main++);
    };
    if (!contextual) {
        Lookup* l = mainLookup();
        volt::putLookupData(d, l, st);
        // Must follow putLookupData, which writes the full name; later subtables of this lookup
        // search for the base name.
        l->name = base;
        return l;
    }
    // The inner lookup comes first because the context subtable needs its id. Its "_ctx" suffix
    // keeps the search by base name from taking it for the main lookup.
    Lookup* inner = table.createLookup(nested++);
    volt::putLookupData(d, inner, st);
    inner->name = base + "_ctx";
    LookupSubtable* context = volt::makeContextLookupSubtable(d, store, inner->id, *this);
    if (!context) {
        // Without the context subtable nothing would refer to the inner lookup, so it is removed
        // again. The main lookup has not been asked for yet and needs no undoing.
        table.deleteLookups({inner->id});
        volt::voltWarningMessage("Error of lookup creating " + d.name);
        return nullptr;
    }
    Lookup* l = mainLookup();
    volt::putLookupData(d, l, context);
    l->name = base;
    return l;
}

// Fills the script list of one table, 1 for GSUB and 2 for GPOS, from the same project scripts. A
// feature that names lookups of both kinds is thereby split between the two tables.
void VoltDataToBinTablesWriter::getVoltScripts(int tableType, const volt::VoltScripts& scripts, FeaBinData& bin)
{
    if (tableType != 1 && tableType != 2) {
        volt::voltWarningMessage("Expected GSUB/GPOS Table Type");
        return;
    }
    FeaturesData& data = tableType == 1 ? bin.gsub : bin.gpos;
    const auto& map = tableType == 1 ? gsubLookups : gposLookups;
    for (const auto& s : scripts.getData()) {
        if (!s.second)
            continue;
        for (const auto& l : s.second->langs.getData()) {
            if (!l.second)
                continue;
            for (const auto& f : l.second->features.getData()) {
                if (!f.second)
                    continue;
                for (const std::string& lookupName : f.second->lookups) {
                    auto it = map.find(lookupName);
                    // The name belongs to the other table or to a lookup that could not be made.
                    // Scripts, languages and features are created only past this point, so none is
                    // added here without a lookup.
                    if (it == map.end())
                        continue;
                    Script& script = data.scripts.createNew(ot::Tag(s.second->tag));
                    script.name = s.second->name;
                    const ot::Tag langTag(l.second->tag);
                    // emplace returns the existing entry when the tag is already there, so further
                    // lookups add to the same language; the feature below works the same way.
                    Language& lang = script.languages.emplace(langTag, Language(langTag)).first->second;
                    lang.requiredFeature = ot::Tag();
                    lang.name = l.second->name;
                    const ot::Tag featureTag(f.second->tag);
                    FeatureTable& feature = lang.features.emplace(featureTag, FeatureTable(featureTag)).first->second;
                    feature.name = f.second->name;
                    // Definitions that share one main lookup map to the same id, so a feature
                    // listing several of them refers to that lookup once.
                    if (std::find(feature.lookups.begin(), feature.lookups.end(), it->second) == feature.lookups.end())
                        feature.lookups.push_back(it->second);
                }
            }
        }
    }
}

} // namespace otl
