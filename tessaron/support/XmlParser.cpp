// Event-parser base of the library's XML readers: expat's C callbacks turned into virtual calls.
#include "tessaron/support/XmlParser.h"

#include <expat.h>

#include <istream>

namespace xml {

namespace {
// Feeds an XML stream to expat in blocks and passes each event on to a virtual method that a
// reader overrides. The usual entry is go, which makes a fresh parser and parses; a reader that
// adjusts the parser calls init, changes it through parser() and then calls parse. The expat
// parser carries the object's address as user data, and that is how the static callbacks find
// their way back to it. The object owns the parser and frees it in done.
const int kChunk = 49152;
}

XmlParser::XmlParser() = default;

XmlParser::~XmlParser() { done(); }

void XmlParser::init()
{
    done();
    // Null leaves the choice of encoding to the document. If creation fails, parser_ stays null
    // and parse returns false.
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_)
        return;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, startElementCallback, endElementCallback);
    XML_SetCharacterDataHandler(parser_, contentDataCallback);
    XML_SetProcessingInstructionHandler(parser_, processingInstructionCallback);
    // With this handler set, expat no longer expands references to internal entities in the text
    // but hands them to defaultHandler.
    XML_SetDefaultHandler(parser_, defaultHandlerCallback);
    XML_SetUnparsedEntityDeclHandler(parser_, unParsedEntityDeclCallback);
    XML_SetNotationDeclHandler(parser_, notationDeclCallback);
    XML_SetNotStandaloneHandler(parser_, notStandaloneHandlerCallback);
    XML_SetNamespaceDeclHandler(parser_, startNamespaceCallback, endNamespaceCallback);
}

// Can be called repeatedly, since the pointer is cleared. It must not be called from a handler,
// and neither must init or go, because parse is still using the parser then.
void XmlParser::done()
{
    if (parser_) {
        XML_ParserFree(parser_);
        parser_ = nullptr;
    }
}

// Settings made on an earlier parser are lost here.
bool XmlParser::go(std::istream* in)
{
    done();
    init();
    return parse(in);
}

bool XmlParser::parse(std::istream* in)
{
    if (!in || !parser_)
        return false;
    char buffer[kChunk];
    do {
        in->read(buffer, kChunk);
        int got = int(in->gcount());
        // A short read marks the last block: 50000 bytes arrive as 49152 and then 848 with the
        // final flag. If the size is an exact multiple of kChunk, one more read yields 0 bytes and
        // serves only to tell expat that the document has ended.
        bool final = !in->good();
        if (XML_Parse(parser_, buffer, got, final ? 1 : 0) == XML_STATUS_ERROR)
            return XML_GetErrorCode(parser_) == XML_ERROR_ABORTED;
    } while (in->good());
    return true;
}

// The cast is valid because init stored this as an XmlParser pointer; the other callbacks rely on
// the same.
void XmlParser::startElementCallback(void* user, const char* name, const char** attributes)
{
    static_cast<XmlParser*>(user)->startElement(name, attributes);
}

void XmlParser::endElementCallback(void* user, const char* name) { static_cast<XmlParser*>(user)->endElement(name); }

void XmlParser::contentDataCallback(void* user, const char* text, int length)
{
    static_cast<XmlParser*>(user)->contentData(text, length);
}

void XmlParser::processingInstructionCallback(void* user, const char* target, const char* data)
{
    static_cast<XmlParser*>(user)->processingInstruction(target, data);
}

void XmlParser::defaultHandlerCallback(void* user, const char* text, int length)
{
    static_cast<XmlParser*>(user)->defaultHandler(text, length);
}

void XmlParser::unParsedEntityDeclCallback(void* user, const char* entityName, const char* base,
                                           const char* systemId, const char* publicId, const char* notationName)
{
    static_cast<XmlParser*>(user)->unparsedEntityDecl(entityName, base, systemId, publicId, notationName);
}

void XmlParser::notationDeclCallback(void* user, const char* notationName, const char* base, const char* systemId,
                                     const char* publicId)
{
    static_cast<XmlParser*>(user)->notationDecl(notationName, base, systemId, publicId);
}

// A 0 makes XML_Parse fail with an error other than the abort, so parse returns false.
int XmlParser::notStandaloneHandlerCallback(void* user) { return static_cast<XmlParser*>(user)->notStandaloneHandler(); }

void XmlParser::startNamespaceCallback(void* user, const char* prefix, const char* uri)
{
    static_cast<XmlParser*>(user)->startNamespace(prefix, uri);
}

void XmlParser::endNamespaceCallback(void* user, const char* prefix)
{
    static_cast<XmlParser*>(user)->endNamespace(prefix);
}

} // namespace xml
