// The document and table levels of the TTX layout reader: scripts, languages, features, lookups and
// the style's custom name records, linked to lookup ids when a table ends.
#include "tessaron/opentype/LayoutTtxReader.h"

#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeaChecker.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/LayoutBinParser.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/XmlParser.h"
#include "tessaron/support/XmlText.h"

#include <expat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace otl {
namespace ttx {

// The element parsers form a chain: this is the one that receives events now, and its parent link
// leads to the one that gets control back. Being static, it allows one reading at a time;
// LayoutXMLParser::go sets it and clears it.
LayoutObjectParser* LayoutObjectParser::currentObject = nullptr;
xml::XmlParser* LayoutObjectParser::xmlParser = nullptr;

namespace {

// The events of the project's expat wrapper, sent to the current element parser. A document that
// declares entities is refused at the declaration: layout needs none, and expanding them is how a
// small file grows without bound. Exceptions must not cross expat's C frames, so a handler's
// exception stops the parser and is kept for the caller.
class EventSource : public xml::XmlParser {
public:
    // Set once by the entity handler, or by guard for failed; from then on no event reaches the
    // element parsers. The caller reads them after parsing to tell why it stopped.
    bool entities = false;
    bool failed = false;
    int failure = 0;

    void start()
    {
        init();
        // The handler can be set once init has made the expat parser, not before. It receives the
        // parser's user data and takes it to be this EventSource.
        if (parser())
            XML_SetEntityDeclHandler(parser(), entityDeclaration);
    }
    std::string error() const
    {
        // Without a parser there is no error code or line to ask expat for.
        if (!parser())
            return "the XML parser could not be made";
        return std::string(XML_ErrorString(XML_GetErrorCode(parser()))) + " at line " +
               std::to_string(XML_GetCurrentLineNumber(parser()));
    }
    void startElement(const char* name, const char** attributes) override
    {
        guard([&] { LayoutObjectParser::startElementCallback(nullptr, name, attributes); });
    }
    void endElement(const char* name) override
    {
        guard([&] { LayoutObjectParser::endElementCallback(nullptr, name); });
    }
    void contentData(const char* text, int length) override
    {
        guard([&] { LayoutObjectParser::contentDataCallback(nullptr, text, length); });
    }

private:
    template <class F> void guard(F f)
    {
        // Expat may still deliver some events after XML_StopParser, so these are dropped here and
        // don't reach parsers that were interrupted halfway.
        if (failed || entities)
            return;
        try {
            f();
        } catch (const ot::Exception& e) {
            failed = true;
            failure = e.code;
            // XML_FALSE makes the stop final, so the parse ends with an error and can't be
            // resumed.
            XML_StopParser(parser(), XML_FALSE);
        }
    }
    static void entityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*)
    {
        EventSource* self = static_cast<EventSource*>(user);
        self->entities = true;
        XML_StopParser(self->parser(), XML_FALSE);
    }
};

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

} // namespace

// --- event delivery and attributes

void LayoutObjectParser::startElementCallback(void*, const char* name, const char** attributes)
{
    if (currentObject)
        currentObject->startElement(name, attributes);
}

void LayoutObjectParser::endElementCallback(void*, const char* name)
{
    if (currentObject)
        currentObject->endElement(name);
}

void LayoutObjectParser::contentDataCallback(void*, const char* text, int length)
{
    if (currentObject)
        currentObject->contentData(text, length);
}

// From here on events go to the child until it hands back. The child never sees the start tag that
// opened it, since the parent is still handling that one, but it does see the end tag. Attributes
// of the opening element must therefore be read by the parent.
void LayoutObjectParser::handOver(LayoutObjectParser* child)
{
    child->parent = this;
    currentObject = child;
}

// Doesn't delete this parser, as it is called from within its own methods. Owners delete or reuse
// it later. The document parser is its own parent, so handing back there changes nothing.
void LayoutObjectParser::handBack() { currentObject = parent; }

// Looks at the first pair alone: a value behind an index isn't found. For elements such as
// FeatureIndex, where an index can come first, the callers search all pairs.
const char* LayoutObjectParser::firstAttribute(const char** attributes, const char* name)
{
    if (!attributes || !attributes[0] || !is(attributes[0], name))
        return nullptr;
    return attributes[1];
}

// Expat passes names and values alternately and ends the list with a null name, hence the step of
// two.
const char* LayoutObjectParser::attribute(const char** attributes, const char* name)
{
    for (int i = 0; attributes && attributes[i]; i += 2)
        if (is(attributes[i], name))
            return attributes[i + 1];
    return nullptr;
}

// Missing text gives 0 and reading stops at the first character that isn't a decimal digit, so
// "12x" is 12 but "0x10" is 0. Hexadecimal attributes are read with strtoul instead.
int LayoutObjectParser::number(const char* text) { return text ? std::atoi(text) : 0; }

// The log gets the line in any case; the list is optional and belongs to the caller.
void ReadReport::add(const std::string& line) const
{
    ts::eLog << "TTX layout: " << line << std::endl;
    if (lines)
        lines->push_back(line);
}

// --- lookup types

bool makeXMLLookupType(const std::string& name, LookupType& type, TableType& table)
{
    // The element name settles both the kind and the table: "PairPos" gives GPosPair and GPOS.
    // Names not listed reset both results and return false, which callers use to pass over
    // elements that aren't subtables.
    static const struct {
        const char* name;
        TableType table;
        LookupType type;
    } names[] = {
        {"SingleSubst", GSUB, GSubSingle},
        {"MultipleSubst", GSUB, GSubMultiple},
        {"AlternateSubst", GSUB, GSubAlternate},
        {"LigatureSubst", GSUB, GSubLigature},
        {"ContextSubst", GSUB, GSubContext},
        {"ChainContextSubst", GSUB, GSubChainedContext},
        {"ReverseChainSingleSubst", GSUB, GSubReverseChainedContext},
        {"SinglePos", GPOS, GPosSingle},
        {"PairPos", GPOS, GPosPair},
        {"CursivePos", GPOS, GPosCursive},
        {"MarkBasePos", GPOS, GPosMarkToBase},
        {"MarkLigPos", GPOS, GPosMarkToLigature},
        {"MarkMarkPos", GPOS, GPosMarkToMark},
        {"ContextPos", GPOS, GPosContext},
        {"ChainContextPos", GPOS, GPosChainedContext},
    };
    for (const auto& n : names)
        if (name == n.name) {
            type = n.type;
            table = n.table;
            return true;
        }
    type = NoLookupType;
    table = NoTable;
    return false;
}

// --- subtables: the shared end and the report

SubtableXMLParser::~SubtableXMLParser() { delete subtable; }

void SubtableXMLParser::leaveOut(const std::string& why) const
{
    if (report)
        report->add("lookup " + std::to_string(lookupIndex) + ": subtable " + std::to_string(subtableNumber) +
                    " left out: " + why);
}

// Gives the subtable up in the middle. The rest of its events, its end tag included, then go to
// the lookup parser, which ignores end tags other than Lookup.
void SubtableXMLParser::errorExit(const std::string& why)
{
    error = true;
    leaveOut(why);
    handBack();
}

void SubtableXMLParser::endElement(const char* name)
{
    LookupType type;
    TableType table;
    // The end of an inner element; this parser stays in control.
    if (!makeXMLLookupType(name, type, table))
        return;
    if (!error) {
        // Element, lookup and subtable must agree on the kind. The subtable was made from the
        // lookup's type and not from the element's name, so a PairPos in a lookup of single
        // adjustments is caught here.
        if (!lookup || lookup->lookupType != type || lookup->tableType != table || !subtable ||
            subtable->lookupType != lookup->lookupType || subtable->tableType != lookup->tableType) {
            leaveOut(std::string("a ") + name + " element in a lookup of type " +
                     std::to_string(lookup ? ot_bin_layout::makeLookupTypeCode(lookup->lookupType, lookup->tableType) : 0));
        } else {
            // postActions fills in what was collected outside the subtable, such as the coverage,
            // so it has to run before the check.
            postActions();
            if (checkConsistency()) {
                lookup->addSubtable(subtable);
                // The lookup owns the subtable now. Without this the destructor would delete it
                // while the lookup still holds it.
                subtable = nullptr;
            } else {
                leaveOut(std::string(name) + " fails its check: " + consistencyRule());
            }
        }
    }
    // Reached whether the subtable was kept or not; otherwise the following elements of the lookup
    // would come to this parser.
    handBack();
}

// --- languages and scripts

void LanguageXMLParser::startElement(const char* name, const char** attributes)
{
    if (is(name, "ReqFeatureIndex")) {
        if (const char* v = firstAttribute(attributes, "value"))
            target->requiredFeature = uint16_t(number(v));
    } else if (is(name, "FeatureIndex")) {
        // The value usually follows an index here, so all pairs are searched. The numbers are
        // positions in the feature list and are resolved in saveLanguage.
        for (int i = 0; attributes[i]; i += 2)
            if (is(attributes[i], "value"))
                target->features.push_back(uint16_t(number(attributes[i + 1])));
    }
}

void LanguageXMLParser::endElement(const char* name)
{
    if (is(name, "DefaultLangSys") || is(name, "LangSys"))
        handBack();
}

void ScriptListXMLParser::startElement(const char* name, const char** attributes)
{
    if (is(name, "ScriptTag")) {
        const char* v = firstAttribute(attributes, "value");
        // A record without a tag value gets an empty tag and is dropped when it ends.
        current.tag = v ? v : "";
    } else if (is(name, "DefaultLangSys")) {
        language.target = &current.defaultLanguage;
        handOver(&language);
    } else if (is(name, "LangSysTag")) {
        if (const char* v = firstAttribute(attributes, "value")) {
            // Control passes at the tag, before the LangSys element that follows it. The language
            // parser ignores the end of LangSysTag and the start of LangSys, takes the features
            // and hands back when LangSys ends.
            language.target = &current.languages[v];
            handOver(&language);
        }
    }
}

void ScriptListXMLParser::endElement(const char* name)
{
    if (is(name, "ScriptRecord")) {
        // A later record with the same tag replaces the earlier one.
        if (!current.tag.empty())
            (*scripts)[current.tag] = current;
        current.clear();
    } else if (is(name, "ScriptList")) {
        handBack();
    }
}

// --- features

FeatureParamsXMLParser::~FeatureParamsXMLParser() { delete params; }

void FeatureParamsXMLParser::endElement(const char* name)
{
    if (name != element)
        return;
    if (feature) {
        // The feature takes the parameters over, so the pointer is nulled to keep the destructor
        // from deleting them. Without a feature they stay here and are freed with the parser.
        feature->setParams(params);
        params = nullptr;
    }
    handBack();
}

FeatureParamsXMLParser* FeatureParamsXMLParser::createFeatureParamsXMLParser(FeatureParams* params)
{
    if (!params)
        return nullptr;
    switch (params->type) {
    case FeatureParamsSize:
        return new FeatureParamsSizeXMLParser(params);
    case FeatureParamsCv:
        return new FeatureParamsCV01_XMLParser(params);
    case FeatureParamsSs:
        return new FeatureParamsSS01_XMLParser(params);
    default:
        return nullptr;
    }
}

namespace {
// True means the name matched, even if the value was missing. The callers chain these calls with
// ||, so the first match ends the search and the result of the chain isn't needed.
bool valueOf(const char* name, const char** attributes, const char* wanted, uint16_t& field)
{
    if (!is(name, wanted))
        return false;
    if (const char* v = LayoutObjectParser::firstAttribute(attributes, "value"))
        field = uint16_t(LayoutObjectParser::number(v));
    return true;
}
} // namespace

void FeatureParamsSizeXMLParser::startElement(const char* name, const char** attributes)
{
    FeatureParams_size* p = static_cast<FeatureParams_size*>(params);
    // The pointer is null once endElement has given the parameters to the feature.
    if (!p)
        return;
    valueOf(name, attributes, "DesignSize", p->designSize) || valueOf(name, attributes, "SubfamilyID", p->subfamilyID) ||
        valueOf(name, attributes, "SubfamilyNameID", p->subfamilyNameID) ||
        valueOf(name, attributes, "RangeStart", p->rangeStart) || valueOf(name, attributes, "RangeEnd", p->rangeEnd);
}

void FeatureParamsSS01_XMLParser::startElement(const char* name, const char** attributes)
{
    FeatureParams_ss01_ss20* p = static_cast<FeatureParams_ss01_ss20*>(params);
    if (!p)
        return;
    valueOf(name, attributes, "Version", p->version) || valueOf(name, attributes, "UINameID", p->uiNameID);
}

void FeatureParamsCV01_XMLParser::startElement(const char* name, const char** attributes)
{
    FeatureParams_cv01_cv99* p = static_cast<FeatureParams_cv01_cv99*>(params);
    if (!p)
        return;
    // The value is searched by name, as an index can precede it. Base 0 lets strtoul accept both
    // "0x41" and "65", and the mask keeps 24 bits.
    if (is(name, "Character")) {
        // The characters are kept: they are what the variants are offered for.
        if (const char* v = attribute(attributes, "value"))
            p->characters.push_back(uint32_t(std::strtoul(v, nullptr, 0)) & 0xFFFFFF);
        return;
    }
    valueOf(name, attributes, "Format", p->format) ||
        valueOf(name, attributes, "FeatUILabelNameID", p->featUILabelNameID) ||
        valueOf(name, attributes, "FeatUITooltipTextNameID", p->featUITooltipTextNameID) ||
        valueOf(name, attributes, "SampleTextNameID", p->sampleTextNameID) ||
        valueOf(name, attributes, "NumNamedParameters", p->numNamedParameters) ||
        valueOf(name, attributes, "FirstParamUILabelNameID", p->firstParamUILabelNameID);
}

FeatureListXMLParser::~FeatureListXMLParser() { delete paramsParser; }

void FeatureListXMLParser::clear()
{
    features.clear();
    current.clear();
    currentIndex = 0xFFFF;
    delete paramsParser;
    paramsParser = nullptr;
}

void FeatureListXMLParser::startElement(const char* name, const char** attributes)
{
    if (is(name, "FeatureRecord")) {
        const char* v = firstAttribute(attributes, "index");
        // Features are stored under the index from the file, since languages refer to them by it.
        // 0xFFFF marks a record without one.
        currentIndex = v ? uint16_t(number(v)) : uint16_t(0xFFFF);
    } else if (is(name, "FeatureTag")) {
        if (const char* v = firstAttribute(attributes, "value")) {
            // The tag starts the record afresh, so it has to come before the lookups and
            // parameters, which are added to the same current feature.
            current.clear();
            current.tag.set(v);
        }
    } else if (is(name, "LookupListIndex")) {
        // These are still lookup positions in the file. The lookup list may come later, so they
        // are translated when the table ends.
        for (int i = 0; attributes[i]; i += 2)
            if (is(attributes[i], "value"))
                current.lookups.push_back(number(attributes[i + 1]));
    } else {
        FeatureParamsType type = FeatureParamsNone;
        if (is(name, "FeatureParamsSize"))
            type = FeatureParamsSize;
        else if (is(name, "FeatureParamsStylisticSet"))
            type = FeatureParamsSs;
        else if (is(name, "FeatureParamsCharacterVariants"))
            type = FeatureParamsCv;
        if (type == FeatureParamsNone)
            return;
        // The previous parameter parser goes now and not when it finished, because it handed back
        // from inside its own endElement.
        delete paramsParser;
        paramsParser = FeatureParamsXMLParser::createFeatureParamsXMLParser(FeatureParams::createFeatureParams(type));
        if (!paramsParser)
            return;
        paramsParser->feature = &current;
        handOver(paramsParser);
    }
}

void FeatureListXMLParser::endElement(const char* name)
{
    if (is(name, "FeatureRecord"))
        features[currentIndex] = current;
    else if (is(name, "FeatureList"))
        handBack();
}

// --- lookups

LookupXMLParser::~LookupXMLParser() { deleteSubtableParser(); }

void LookupXMLParser::deleteSubtableParser()
{
    // Also frees a subtable that the parser hadn't handed to its lookup.
    delete subtableParser;
    subtableParser = nullptr;
}

// Gives 0 when the attribute is missing, which startElement treats as no format.
unsigned short LookupXMLParser::getSubtableFormat(const char** attributes)
{
    return uint16_t(number(attribute(attributes, "Format")));
}

void LookupXMLParser::startElement(const char* name, const char** attributes)
{
    if (is(name, "LookupType")) {
        // The same number means different kinds in GSUB and GPOS, so the table is passed along.
        // The type must be known before the first subtable, which is created from it.
        if (const char* v = firstAttribute(attributes, "value"))
            lookup->lookupType = ot_bin_layout::makeLookupType(uint16_t(number(v)), lookup->tableType);
        return;
    }
    if (is(name, "LookupFlag")) {
        if (const char* v = firstAttribute(attributes, "value")) {
            lookup->flag.flags = uint16_t(number(v));
            // A new flag starts without a set; a MarkFilteringSet element after it fills in the
            // number.
            lookup->flag.markFilteringSet = 0;
        }
        return;
    }
    // The set a lookup filters marks by is part of the lookup (the writer puts it after the subtables).
    if (is(name, "MarkFilteringSet")) {
        if (const char* v = firstAttribute(attributes, "value"))
            lookup->flag.markFilteringSet = uint16_t(number(v));
        return;
    }
    LookupType type;
    TableType table;
    if (!makeXMLLookupType(name, type, table))
        return;
    // Counted before anything can fail, so the reported number is the position in the lookup: the
    // third subtable is 2 even if the second was left out. From here on the name hides the
    // function number().
    const int number = subtables++;
    auto leaveOut = [&](const std::string& why) {
        if (report)
            report->add("lookup " + std::to_string(lookupIndex) + ": subtable " + std::to_string(number) +
                        " left out: " + why);
    };
    // An extension lookup doesn't tell its real kind. The wrapper element isn't in the name table
    // and is passed over, so the first wrapped subtable decides the type. Later subtables must
    // then match it. This comes before createSubtable, which needs the real type.
    if (lookup->lookupType == GPosExtension || lookup->lookupType == GSubExtension)
        lookup->lookupType = type;
    unsigned short format = getSubtableFormat(attributes);
    // fontTools writes the substitutions of one TTX form without a Format.
    if (!attribute(attributes, "Format") &&
        (type == GSubSingle || type == GSubMultiple || type == GSubAlternate || type == GSubLigature ||
         type == GSubReverseChainedContext))
        format = 1;
    // The kinds not listed above have several layouts, so their elements can't be read without
    // knowing which one is meant.
    if (!format) {
        leaveOut(std::string(name) + " has no Format");
        return;
    }
    // The parser of the previous subtable was still running when it handed back, so it is deleted
    // here, or with the lookup parser.
    deleteSubtableParser();
    LookupSubtable* subtable = lookup->createSubtable();
    if (!subtable) {
        leaveOut(std::string(name) + " in a lookup of type " +
                 std::to_string(ot_bin_layout::makeLookupTypeCode(lookup->lookupType, lookup->tableType)));
        return;
    }
    subtableParser = SubtableXMLParser::createSubtableXMLParser(subtable, format);
    if (!subtableParser) {
        // No parser has taken the subtable, so it is still owned here.
        delete subtable;
        leaveOut(std::string(name) + " of a kind that is not read");
        return;
    }
    // Set before control passes, because the subtable parser needs the lookup to deliver its
    // result and the numbers for its reports.
    subtableParser->lookup = lookup;
    subtableParser->lookupIndex = lookupIndex;
    subtableParser->subtableNumber = number;
    subtableParser->report = report;
    handOver(subtableParser);
}

void LookupXMLParser::endElement(const char* name)
{
    if (is(name, "Lookup"))
        handBack();
}

void LookupListXMLParser::startElement(const char* name, const char** attributes)
{
    if (!is(name, "Lookup"))
        return;
    const char* v = firstAttribute(attributes, "index");
    // Without an index no feature or rule could refer to the lookup. It isn't created, and its
    // elements are ignored by this parser.
    if (!v)
        return;
    lookupParser.deleteSubtableParser();
    Lookup* l = table->createLookup(-1);
    // Needed before LookupType is read, as the type number is interpreted by table. The next line
    // links the file's index to the new lookup's id, since the two can differ.
    l->tableType = tableType;
    (*indexMap)[uint16_t(number(v))] = l->id;
    lookupParser.lookup = l;
    lookupParser.lookupIndex = number(v);
    lookupParser.subtables = 0;
    handOver(&lookupParser);
}

void LookupListXMLParser::endElement(const char* name)
{
    if (is(name, "LookupList"))
        handBack();
}

// --- tables

void TableXMLParser::clear()
{
    scripts.clear();
    lookupIndices.clear();
    scriptList.current.clear();
    featureList.clear();
    lookupList.lookupParser.deleteSubtableParser();
    data = nullptr;
    tableType = NoTable;
}

void TableXMLParser::startElement(const char* name, const char** attributes)
{
    (void)attributes;
    if (is(name, "ScriptList")) {
        scripts.clear();
        scriptList.scripts = &scripts;
        scriptList.current.clear();
        handOver(&scriptList);
    } else if (is(name, "FeatureList")) {
        featureList.clear();
        handOver(&featureList);
    } else if (is(name, "LookupList")) {
        lookupIndices.clear();
        // Lookups are created directly in the target data, while scripts and features are held
        // back until the table ends and the indices can be resolved.
        lookupList.table = &data->lookupsTable;
        lookupList.tableType = tableType;
        lookupList.indexMap = &lookupIndices;
        handOver(&lookupList);
    }
}

void TableXMLParser::endElement(const char* name)
{
    if (name == element) {
        // The lists have all been read by this point, in whatever order they came, so indices
        // between them can be resolved.
        makeFinalSave();
        handBack();
    }
}

// Copies the features a language refers to and turns their lookup positions into ids. If the
// file's lookup 3 was created with id 7, the feature gets 7.
void TableXMLParser::saveLanguage(const LangData& lang, Language* language)
{
    std::map<uint16_t, FeatureTable>& features = featureList.features;
    // 0xFFFF means that the language has no required feature.
    if (lang.requiredFeature != 0xFFFF) {
        auto it = features.find(lang.requiredFeature);
        if (it != features.end())
            language->requiredFeature = it->second.tag;
    }
    // A required feature applies whether or not the language lists it too; as a tag alone its
    // lookups would be lost, as the binary reader also knows.
    std::vector<uint16_t> indices = lang.features;
    if (lang.requiredFeature != 0xFFFF &&
        std::find(indices.begin(), indices.end(), lang.requiredFeature) == indices.end())
        indices.push_back(lang.requiredFeature);
    for (uint16_t index : indices) {
        auto it = features.find(index);
        if (it == features.end())
            continue;
        FeatureTable& stored = it->second;
        // Two features with the same tag in one language become one entry, with the lookups of
        // both in the order of the indices.
        auto f = language->features.find(stored.tag);
        if (f == language->features.end())
            f = language->features.emplace(stored.tag, FeatureTable(stored.tag)).first;
        // The parameters have a single owner, so they move to the first language that uses the
        // feature. Languages saved later get the tag and the lookups without them.
        if (stored.featureParams) {
            f->second.setParams(stored.featureParams);
            stored.featureParams = nullptr;
        }
        for (int32_t raw : stored.lookups) {
            auto id = lookupIndices.find(uint16_t(raw));
            if (id == lookupIndices.end())
                id = lookupIndices.emplace(uint16_t(raw), 0).first;
            f->second.lookups.push_back(id->second);
        }
    }
}

void TableXMLParser::makeFinalSave()
{
    for (const auto& entry : scripts) {
        Script& script = data->scripts.createNew(ot::Tag(entry.first));
        const LangData& def = entry.second.defaultLanguage;
        // A default language without any feature isn't created.
        if (def.requiredFeature != 0xFFFF || !def.features.empty()) {
            Language* target = nullptr;
            // The script may already have a default language under either spelling; that one is
            // filled, so there aren't two of them.
            for (auto& l : script.languages)
                if (l.first == ot::Tag("dflt") || l.first == ot::Tag("DFLT")) {
                    target = &l.second;
                    break;
                }
            if (!target) {
                target = &script.languages[ot::Tag("DFLT")];
                target->tag = ot::Tag("DFLT");
            }
            saveLanguage(def, target);
        }
        for (const auto& l : entry.second.languages) {
            const ot::Tag tag(l.first);
            Language& language = script.languages[tag];
            // A language newly made by the line above has no tag yet; it must agree with its key.
            language.tag = tag;
            saveLanguage(l.second, &language);
        }
    }
    // Rules of context lookups name other lookups by file position, and those may come later in
    // the file, so they are translated when all lookups exist. This may run once per table: a
    // second pass would take ids for positions.
    for (auto& entry : data->lookupsTable.lookups) {
        Lookup* l = entry.second;
        if (l->lookupType != GPosContext && l->lookupType != GPosChainedContext && l->lookupType != GSubContext &&
            l->lookupType != GSubChainedContext)
            continue;
        for (LookupSubtable* st : l->subtables) {
            LsChainedContext* c = dynamic_cast<LsChainedContext*>(st);
            if (!c)
                continue;
            for (Context* rule : c->rules.elements)
                for (SubstLookupRecord& r : rule->records) {
                    auto id = lookupIndices.find(uint16_t(r.lookupIndex));
                    // The range is tested because the cast wraps: 65539 would otherwise be looked
                    // up as 3. A position that has no lookup becomes -1.
                    r.lookupIndex = r.lookupIndex >= 0 && r.lookupIndex <= 0xFFFF && id != lookupIndices.end() ? id->second : -1;
                }
        }
    }
}

// --- name records

void NameTableXMLParser::reset()
{
    // Attributes that a namerecord leaves out keep these values, not those of the record before
    // it.
    record = ot::NameTableRecordData(3, 1, 0x409, 0, std::string());
}

void NameTableXMLParser::startElement(const char* name, const char** attributes)
{
    if (!is(name, "namerecord"))
        return;
    reset();
    // Attributes are accepted in any order. langID is read in base 16, which takes "0x409" with
    // its prefix as 1033; number() would stop at the x and give 0.
    for (int i = 0; attributes[i]; i += 2) {
        const char* a = attributes[i];
        const char* v = attributes[i + 1];
        if (is(a, "nameID"))
            record.nameID = uint16_t(number(v));
        else if (is(a, "platformID"))
            record.platformID = std::min(number(v), 4);
        else if (is(a, "platEncID"))
            record.encodingID = uint16_t(number(v));
        else if (is(a, "langID"))
            record.languageID = uint16_t(std::strtoul(v, nullptr, 16));
    }
}

void NameTableXMLParser::endElement(const char* name)
{
    if (is(name, "namerecord")) {
        // IDs below 256 are predefined by the name table standard; those from 256 on belong to the
        // font, and the features refer to them for their labels.
        if (record.nameID >= 256 && records) {
            // The text also holds the line breaks and indentation around the name. It is trimmed
            // before the comparison, or an equal record wouldn't be recognised.
            xml::trimString(record.text);
            bool found = false;
            // One ID can have several records, for instance one per language, so all of them are
            // compared and an exact duplicate isn't added again.
            auto range = records->equal_range(record.nameID);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == record)
                    found = true;
            if (!found)
                records->emplace(record.nameID, record);
        }
        reset();
    } else if (is(name, "name")) {
        handBack();
    }
}

// Expat can deliver one text in several pieces and doesn't end them with a null, so they are
// appended by length. Whitespace between records also lands here and is discarded by the reset at
// the next namerecord.
void NameTableXMLParser::contentData(const char* text, int length) { record.text.append(text, size_t(length)); }

// --- the document

LayoutXMLParser::~LayoutXMLParser() { delete names; }

void LayoutXMLParser::startElement(const char* name, const char** attributes)
{
    (void)attributes;
    if (is(name, "name")) {
        if (!data->parentStyle)
            return;
        delete names;
        names = new NameTableXMLParser(&data->parentStyle->names.records);
        handOver(names);
    } else if (is(name, "GSUB") || is(name, "GPOS")) {
        // Must come first, because clear also resets the data pointer and the table type set
        // below.
        table.clear();
        table.tableType = is(name, "GSUB") ? GSUB : GPOS;
        table.data = is(name, "GSUB") ? &data->gsub : &data->gpos;
        table.element = name;
        table.lookupList.lookupParser.report = &report;
        handOver(&table);
    }
}

void LayoutXMLParser::endElement(const char*) {}

bool LayoutXMLParser::go(std::istream* in, FeaBinData* target)
{
    if (!in || !target || !in->good())
        return false;
    EventSource source;
    source.start();
    xmlParser = &source;
    table.clear();
    delete names;
    names = nullptr;
    // The root is its own parent, so control can't fall to a null object by handing back too
    // often.
    parent = this;
    currentObject = this;
    data = target;
    const bool wellFormed = source.parse(in);
    // The static pointers refer to objects that end with this call or may be deleted after it.
    currentObject = nullptr;
    xmlParser = nullptr;
    // A document that stops inside a subtable leaves a half-read one behind; it is freed here.
    table.lookupList.lookupParser.deleteSubtableParser();
    if (source.failed) {
        ot::Exception(source.failure).say();
        report.add("reading stopped: error " + std::to_string(source.failure));
        return false;
    }
    // Tested before wellFormed, since stopping at an entity also makes the parse fail. In both
    // cases the result is still true and what was read so far is kept, but a table whose end tag
    // wasn't reached has not had its scripts and indices linked.
    if (source.entities)
        report.add("reading stopped: the document declares entities");
    else if (!wellFormed)
        report.add("reading stopped: " + source.error());
    return true;
}

Parser::Parser() : parser_(new LayoutXMLParser) {}

Parser::~Parser() { delete parser_; }

bool Parser::go(std::istream* in, FeaBinData& data)
{
    // Reports go to the data being filled, so its owner can show what was left out.
    parser_->report.lines = &data.loadWarnings;
    return parser_->go(in, &data);
}

} // namespace ttx

bool FeaBinData::readTTX(std::istream& in)
{
    if (!parentFont || !parentStyle)
        return false;
    // The reader adds to the data and doesn't replace it, so the old tables and warnings are
    // removed first.
    deleteTable(GSUB);
    deleteTable(GPOS);
    deleteTable(GDEF);
    loadWarnings.clear();
    try {
        ttx::Parser parser;
        if (parser.go(&in, *this)) {
            // These steps need the finished tables and therefore follow the reading.
            FeaChecker::repairAbsentGlyphs(this);
            assignLookupIds();
        }
    } catch (const ot::Exception& e) {
        e.say();
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

bool LayoutFea::readTTX(std::istream& in)
{
    const bool ok = binData.readTTX(in);
    if (ok) {
        // Both steps derive from the data just read, so they are skipped when reading failed.
        generateAnchors();
        rebuildParentFontOpenTypeBinaryTables();
    }
    return ok;
}

} // namespace otl
