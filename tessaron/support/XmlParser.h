// Event-parser base of the library's XML readers: expat's C callbacks turned into virtual calls.
#pragma once

#include <iosfwd>

struct XML_ParserStruct;

namespace xml {

class XmlParser {
public:
    XmlParser();
    virtual ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    virtual void startElement(const char* name, const char** attributes) {}
    virtual void endElement(const char* name) {}
    // Character data, not NUL-terminated.
    virtual void contentData(const char* text, int length) {}
    virtual void processingInstruction(const char* target, const char* data) {}
    virtual void defaultHandler(const char* text, int length) {}
    // Giving 0 stops parsing a document that is not standalone.
    virtual int notStandaloneHandler() { return 1; }
    virtual void unparsedEntityDecl(const char* entityName, const char* base, const char* systemId,
                                    const char* publicId, const char* notationName) {}
    virtual void notationDecl(const char* notationName, const char* base, const char* systemId,
                              const char* publicId) {}
    virtual void startNamespace(const char* prefix, const char* uri) {}
    virtual void endNamespace(const char* prefix) {}

    // Creates the expat parser and installs the callbacks; readers that tune the parser call it
    // themselves and then `parse`.
    void init();
    // Parses a whole document with a fresh parser; false for a malformed one. A handler that stops
    // the parser with XML_StopParser ends the parse with true.
    bool go(std::istream* in);
    bool parse(std::istream* in);
    void done();
    bool validate() const { return true; }

protected:
    XML_ParserStruct* parser() const { return parser_; }

private:
    static void startElementCallback(void* user, const char* name, const char** attributes);
    static void endElementCallback(void* user, const char* name);
    static void contentDataCallback(void* user, const char* text, int length);
    static void processingInstructionCallback(void* user, const char* target, const char* data);
    static void defaultHandlerCallback(void* user, const char* text, int length);
    static void unParsedEntityDeclCallback(void* user, const char* entityName, const char* base,
                                           const char* systemId, const char* publicId, const char* notationName);
    static void notationDeclCallback(void* user, const char* notationName, const char* base, const char* systemId,
                                     const char* publicId);
    static int notStandaloneHandlerCallback(void* user);
    static void startNamespaceCallback(void* user, const char* prefix, const char* uri);
    static void endNamespaceCallback(void* user, const char* prefix);

    XML_ParserStruct* parser_ = nullptr;
};

} // namespace xml
