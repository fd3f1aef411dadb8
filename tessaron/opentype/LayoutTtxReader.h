// Reading a TTX layout document back into compiled layout data. One element parser at a time takes
// the XML events; parsers hand control to a child when its element starts and get it back at its
// end, so each parser knows only its own elements and passes over everything else.
#pragma once

#include "tessaron/opentype/Lookup.h"
#include "tessaron/opentype/Script.h"
#include "tessaron/core/NameTableRecordData.h"

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace xml {
class XmlParser;
}

namespace otl {

class FeaBinData;
class FeatureParams;
class FeaturesData;
class LookupsTable;

namespace ttx {

class LayoutObjectParser {
public:
    LayoutObjectParser* parent = nullptr;

    virtual ~LayoutObjectParser() = default;
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void contentData(const char*, int) {}

    // The parser that receives the events, and the XML parser of the running read: one read at a time.
    static LayoutObjectParser* currentObject;
    static xml::XmlParser* xmlParser;
    static void startElementCallback(void* user, const char* name, const char** attributes);
    static void endElementCallback(void* user, const char* name);
    static void contentDataCallback(void* user, const char* text, int length);

    void handOver(LayoutObjectParser* child);
    void handBack();

    // Attribute helpers over expat's name/value array.
    static const char* firstAttribute(const char** attributes, const char* name);
    static const char* attribute(const char** attributes, const char* name);
    static int number(const char* text);
};

// Where the read tells what it could not keep: one line per problem.
class ReadReport {
public:
    std::vector<std::string>* lines = nullptr;
    void add(const std::string& line) const;
};

class SubtableXMLParser : public LayoutObjectParser {
public:
    uint16_t format = 0;
    LookupSubtable* subtable = nullptr; // owned until added to the lookup
    Lookup* lookup = nullptr;
    bool error = false;
    // For the report: the lookup's index in the document and the subtable's place in it.
    int lookupIndex = -1;
    int subtableNumber = 0;
    const ReadReport* report = nullptr;

    SubtableXMLParser(uint16_t fmt, LookupSubtable* st) : format(fmt), subtable(st) {}
    ~SubtableXMLParser() override;
    void endElement(const char* name) override;
    virtual bool checkConsistency() const = 0;
    virtual void postActions() = 0;
    // What `checkConsistency` asks, for the report of a subtable left out.
    virtual const char* consistencyRule() const { return "its records do not match its coverage"; }

    // Gives up the subtable: the rest of its element goes to the lookup parser, which ignores it.
    void errorExit(const std::string& why);
    static SubtableXMLParser* createSubtableXMLParser(LookupSubtable* subtable, unsigned short format);

protected:
    void leaveOut(const std::string& why) const;
};

bool makeXMLLookupType(const std::string& name, LookupType& type, TableType& table);

struct LangData {
    uint16_t requiredFeature = 0xFFFF;
    std::vector<uint16_t> features;
};

struct ScriptData {
    std::string tag;
    LangData defaultLanguage;
    std::map<std::string, LangData> languages;
    void clear() { *this = ScriptData(); }
};

class LanguageXMLParser : public LayoutObjectParser {
public:
    LangData* target = nullptr;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
};

class ScriptListXMLParser : public LayoutObjectParser {
public:
    std::map<std::string, ScriptData>* scripts = nullptr;
    ScriptData current;
    LanguageXMLParser language;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
};

class FeatureParamsXMLParser : public LayoutObjectParser {
public:
    FeatureParams* params = nullptr; // owned until attached
    FeatureTable* feature = nullptr;
    std::string element;

    FeatureParamsXMLParser(FeatureParams* p, const char* name) : params(p), element(name) {}
    ~FeatureParamsXMLParser() override;
    void endElement(const char* name) override;
    static FeatureParamsXMLParser* createFeatureParamsXMLParser(FeatureParams* params);
};

class FeatureParamsSizeXMLParser : public FeatureParamsXMLParser {
public:
    explicit FeatureParamsSizeXMLParser(FeatureParams* p) : FeatureParamsXMLParser(p, "FeatureParamsSize") {}
    void startElement(const char* name, const char** attributes) override;
};

class FeatureParamsCV01_XMLParser : public FeatureParamsXMLParser {
public:
    explicit FeatureParamsCV01_XMLParser(FeatureParams* p)
        : FeatureParamsXMLParser(p, "FeatureParamsCharacterVariants")
    {
    }
    void startElement(const char* name, const char** attributes) override;
};

class FeatureParamsSS01_XMLParser : public FeatureParamsXMLParser {
public:
    explicit FeatureParamsSS01_XMLParser(FeatureParams* p) : FeatureParamsXMLParser(p, "FeatureParamsStylisticSet") {}
    void startElement(const char* name, const char** attributes) override;
};

class FeatureListXMLParser : public LayoutObjectParser {
public:
    std::map<uint16_t, FeatureTable> features;
    FeatureTable current; // its lookups hold the document's LookupList indexes until the table ends
    uint16_t currentIndex = 0xFFFF;
    FeatureParamsXMLParser* paramsParser = nullptr;

    ~FeatureListXMLParser() override;
    void clear();
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
};

class LookupXMLParser : public LayoutObjectParser {
public:
    Lookup* lookup = nullptr;
    SubtableXMLParser* subtableParser = nullptr;
    int lookupIndex = -1;
    int subtables = 0;
    const ReadReport* report = nullptr;

    ~LookupXMLParser() override;
    void deleteSubtableParser();
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    static unsigned short getSubtableFormat(const char** attributes);
};

class LookupListXMLParser : public LayoutObjectParser {
public:
    LookupsTable* table = nullptr;
    TableType tableType = NoTable;
    LookupIndexMap* indexMap = nullptr;
    LookupXMLParser lookupParser;

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
};

class TableXMLParser : public LayoutObjectParser {
public:
    FeaturesData* data = nullptr;
    TableType tableType = NoTable;
    std::map<std::string, ScriptData> scripts;
    LookupIndexMap lookupIndices; // document index to lookup id
    ScriptListXMLParser scriptList;
    FeatureListXMLParser featureList;
    LookupListXMLParser lookupList;
    std::string element;

    void clear();
    void saveLanguage(const LangData& data, Language* language);
    void makeFinalSave();
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
};

class NameTableXMLParser : public LayoutObjectParser {
public:
    std::multimap<unsigned short, ot::NameTableRecordData>* records = nullptr;
    ot::NameTableRecordData record;

    explicit NameTableXMLParser(std::multimap<unsigned short, ot::NameTableRecordData>* list) : records(list)
    {
        reset();
    }
    void reset();
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void contentData(const char* text, int length) override;
};

class LayoutXMLParser : public LayoutObjectParser {
public:
    TableXMLParser table;
    NameTableXMLParser* names = nullptr;
    FeaBinData* data = nullptr;
    ReadReport report;

    ~LayoutXMLParser() override;
    // False for a missing or bad stream, or when a handler failed; an XML error only ends the read.
    bool go(std::istream* in, FeaBinData* target);
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
};

class Parser {
public:
    Parser();
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    bool go(std::istream* in, FeaBinData& data);

private:
    LayoutXMLParser* parser_;
};

} // namespace ttx
} // namespace otl
