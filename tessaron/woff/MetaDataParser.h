// Reads the extended-metadata XML of a WOFF or WOFF2 file into a WoffMetaData record.
#pragma once

#include "tessaron/support/XmlParser.h"
#include "tessaron/woff/WoffMetaData.h"

#include <istream>
#include <optional>
#include <string>

namespace woff {

// Code 0: an element outside the vocabulary or out of place; 1: a bad attribute or a missing context.
class MetaDataParserException {
public:
    int code = 0;

    explicit MetaDataParserException(int c) : code(c) {}
    void say() const;
};

class MetaDataParser : public xml::XmlParser {
public:
    // True when the XML was read to its end. The target is appended to, never emptied first, and
    // keeps what was stored before a failure.
    bool go(std::istream* in, WoffMetaData* target);

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void contentData(const char* text, int length) override;

    static Dir parseDir(const char* value);
    // The mark-up of an inline element as it is kept inside a text's content.
    static std::string putTextStartElement(const char* name, const char** attributes);
    static std::string putTextEndElement(const char* name);

private:
    enum class Block { none, description, license, copyright, trademark };
    enum class ExtContext { none, extension, item };
    enum class TextContext { none, name, value, text };

    void start(const char* name, const char** attributes);
    void end(const char* name);
    // Expat is C: an error cannot unwind through it, so it stops the parser and is raised afterwards.
    void fail(MetaDataParserException const& e);

    void parseMetaDataAttr(const char** a);
    void parseUniqueid(const char** a);
    void parseVendor(const char** a);
    void parseCredit(const char** a);
    void parseDescription(const char** a);
    void parseLicense(const char** a);
    void parseCopyright(const char** a);
    void parseTrademark(const char** a);
    void parseLicensee(const char** a);
    void parseExtension(const char** a);
    void parseItem(const char** a);
    void parseText(const char** a);
    void parseName(const char** a);
    void parseValue(const char** a);
    static void parseTextAttr(const char** a, TextRecord& r);

    bool insideMetadata_ = false;
    bool insideCredits_ = false;
    Block block_ = Block::none;
    ExtContext ext_ = ExtContext::none;
    TextContext text_ = TextContext::none;
    Extension extension_;
    Item item_;
    Text workText_;
    Name workName_;
    Value workValue_;
    WoffMetaData* target_ = nullptr;
    std::optional<MetaDataParserException> failure_;
};

} // namespace woff
