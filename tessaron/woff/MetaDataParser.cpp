// The metadata vocabulary: which element may stand where, which attributes each takes.
#include "tessaron/woff/MetaDataParser.h"

#include "tessaron/support/FileSystem.h"

#include <expat.h>

#include <cstring>
#include <ostream>

namespace woff {

namespace {

// Turns Expat's element and text callbacks into entries of a WoffMetaData record. Opening an
// element checks its place, notes the context and stores its attributes; character data is
// gathered in a work record chosen by that context; closing the element moves the finished record
// to its owner. Texts go to the list picked by block_, while names and values pass through item_
// or extension_ before they reach the target. An error in a handler is caught there, stored in
// failure_ and reported by go once the parser has returned.
bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Attribute values kept inside mark-up are escaped, so the kept mark-up stays well-formed XML.
std::string escapeAttribute(const char* v)
{
    // Expat delivers attribute values with entities already decoded, so they have to be encoded
    // again here. A single quote can stay, because putTextStartElement encloses values in double
    // quotes.
    std::string out;
    for (; *v; ++v) {
        switch (*v) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *v;
        }
    }
    return out;
}

} // namespace

void MetaDataParserException::say() const
{
    ts::eLog << "Error while opening font metadata: " << code << std::endl;
}

bool MetaDataParser::go(std::istream* in, WoffMetaData* target)
{
    target_ = target;
    if (!in || !target || in->fail()) return false;
    // Context left by an earlier run would let elements pass in the wrong place, so it is reset
    // before parsing starts.
    insideMetadata_ = insideCredits_ = false;
    block_ = Block::none;
    ext_ = ExtContext::none;
    text_ = TextContext::none;
    extension_.clear();
    item_.clear();
    failure_.reset();
    const bool read = xml::XmlParser::go(in);
    // Checked ahead of read, because a handler's error is known only from failure_; it is printed
    // here and turned into false.
    if (failure_) {
        failure_->say();
        return false;
    }
    return read;
}

// Keeps a copy of the error, since the caught object is gone once the handler returns. XML_FALSE
// makes the stop final, so the parse cannot be resumed.
void MetaDataParser::fail(MetaDataParserException const& e)
{
    failure_ = e;
    if (parser()) XML_StopParser(parser(), XML_FALSE);
}

void MetaDataParser::startElement(const char* name, const char** attributes)
{
    // Expat may still deliver some callbacks after XML_StopParser, for instance the end of an
    // empty element whose start failed. Ignoring them keeps the first error and leaves the target
    // as it was.
    if (failure_) return;
    try {
        start(name, attributes);
    } catch (MetaDataParserException const& e) {
        fail(e);
    }
}

void MetaDataParser::endElement(const char* name)
{
    if (failure_) return;
    try {
        end(name);
    } catch (MetaDataParserException const& e) {
        fail(e);
    }
}

// Expat may split one run of text over several calls and does not end it with a null, so each
// piece is appended by its length. Text outside a name, value or text element, such as the line
// breaks between elements, is dropped.
void MetaDataParser::contentData(const char* text, int length)
{
    if (failure_ || length <= 0) return;
    switch (text_) {
    case TextContext::name: workName_.content.append(text, size_t(length)); break;
    case TextContext::value: workValue_.content.append(text, size_t(length)); break;
    case TextContext::text: workText_.content.append(text, size_t(length)); break;
    case TextContext::none: break;
    }
}

// Sets the context before the attributes are parsed; end and contentData later rely on it to
// decide where content belongs. An element name not listed here throws code 0.
void MetaDataParser::start(const char* name, const char** a)
{
    if (is(name, "metadata")) {
        if (insideMetadata_) throw MetaDataParserException(0);
        insideMetadata_ = true;
        parseMetaDataAttr(a);
        return;
    }
    // Reached by every element except metadata itself, so nothing can be stored before the root
    // has been opened.
    if (!insideMetadata_) throw MetaDataParserException(0);
    if (is(name, "text")) {
        text_ = TextContext::text;
        parseText(a);
    } else if (is(name, "div") || is(name, "span")) {
        if (text_ != TextContext::text) throw MetaDataParserException(0);
        // Inline elements get no record of their own: their tags are written into the text's
        // content, between the pieces that contentData appends.
        workText_.content += putTextStartElement(name, a);
    } else if (is(name, "uniqueid")) {
        parseUniqueid(a);
    } else if (is(name, "vendor")) {
        parseVendor(a);
    } else if (is(name, "credits")) {
        insideCredits_ = true;
    } else if (is(name, "credit")) {
        if (!insideCredits_) throw MetaDataParserException(1);
        parseCredit(a);
    } else if (is(name, "description")) {
        // Remembered because the text elements inside carry no hint of their owner; end reads
        // block_ to choose the list.
        block_ = Block::description;
        parseDescription(a);
    } else if (is(name, "license")) {
        block_ = Block::license;
        parseLicense(a);
    } else if (is(name, "copyright")) {
        block_ = Block::copyright;
        parseCopyright(a);
    } else if (is(name, "trademark")) {
        block_ = Block::trademark;
        parseTrademark(a);
    } else if (is(name, "licensee")) {
        parseLicensee(a);
    } else if (is(name, "extension")) {
        ext_ = ExtContext::extension;
        parseExtension(a);
    } else if (is(name, "item")) {
        ext_ = ExtContext::item;
        parseItem(a);
    } else if (is(name, "name")) {
        text_ = TextContext::name;
        parseName(a);
    } else if (is(name, "value")) {
        text_ = TextContext::value;
        parseValue(a);
    } else {
        throw MetaDataParserException(0);
    }
}

// Stores what start and contentData have collected. Elements that consist of attributes alone,
// such as vendor or credit, were dealt with at their start and need no branch, and unknown names
// were already refused there.
void MetaDataParser::end(const char* name)
{
    if (is(name, "credits")) {
        insideCredits_ = false;
    } else if (is(name, "text")) {
        switch (block_) {
        case Block::description: target_->descriptionTexts.push_back(workText_); break;
        case Block::license: target_->licenseTexts.push_back(workText_); break;
        case Block::copyright: target_->copyrightTexts.push_back(workText_); break;
        case Block::trademark: target_->trademarkTexts.push_back(workText_); break;
        case Block::none: throw MetaDataParserException(1);
        }
        // Without the clear, the next text would begin with this one's content, as contentData
        // only appends.
        workText_.clear();
        text_ = TextContext::none;
    } else if (is(name, "div") || is(name, "span")) {
        if (text_ != TextContext::text) throw MetaDataParserException(0);
        workText_.content += putTextEndElement(name);
    } else if (is(name, "extension")) {
        target_->extensions.push_back(extension_);
        extension_.clear();
    } else if (is(name, "item")) {
        extension_.items.push_back(item_);
        item_.clear();
    } else if (is(name, "name")) {
        // The same element name serves two owners. For an extension holding a name and then an
        // item with a name, ext_ is extension at the first, which goes to extension_.names, and
        // item at the second, which goes to item_.names.
        if (ext_ == ExtContext::item)
            item_.names.push_back(workName_);
        else if (ext_ == ExtContext::extension)
            extension_.names.push_back(workName_);
        else
            throw MetaDataParserException(1);
        workName_.clear();
        text_ = TextContext::none;
    } else if (is(name, "value")) {
        item_.values.push_back(workValue_);
        workValue_.clear();
        text_ = TextContext::none;
    }
}

// The comparison is exact and case-sensitive: ltr is accepted, while LTR or an empty value throws
// code 1.
Dir MetaDataParser::parseDir(const char* value)
{
    if (is(value, "ltr")) return Dir::ltr;
    if (is(value, "rtl")) return Dir::rtl;
    throw MetaDataParserException(1);
}

std::string MetaDataParser::putTextStartElement(const char* name, const char** a)
{
    std::string s = "<";
    s += name;
    // Attributes come as a null-terminated array of alternating names and values, hence the step
    // of two. They are kept in the given order, so a span with class x and dir rtl is written back
    // with class first.
    for (; a && a[0] && a[1]; a += 2) {
        s += ' ';
        s += a[0];
        s += "=\"";
        s += escapeAttribute(a[1]);
        s += '"';
    }
    s += '>';
    return s;
}

// Expat reports an empty element as a start and an end, so a self-closed span is kept as an
// opening and a closing tag.
std::string MetaDataParser::putTextEndElement(const char* name)
{
    return std::string("</") + name + ">";
}

// An unknown attribute throws code 1, and what was assigned before it stays in the target. Without
// attributes the loop does not run and version keeps its value.
void MetaDataParser::parseMetaDataAttr(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (!is(a[0], "version")) throw MetaDataParserException(1);
        target_->version = a[1];
    }
}

void MetaDataParser::parseUniqueid(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (!is(a[0], "id")) throw MetaDataParserException(1);
        target_->uniqueid = a[1];
    }
}

void MetaDataParser::parseVendor(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (is(a[0], "name"))
            target_->vendorName = a[1];
        else if (is(a[0], "url"))
            target_->vendorUrl = a[1];
        else if (is(a[0], "dir"))
            target_->vendorDir = parseDir(a[1]);
        else if (is(a[0], "class"))
            target_->vendorClass = a[1];
        else
            throw MetaDataParserException(1);
    }
}

void MetaDataParser::parseCredit(const char** a)
{
    // Built locally and appended after the loop, so a credit with a bad attribute leaves no
    // half-filled entry in the list.
    Credit c;
    for (; a && a[0]; a += 2) {
        if (is(a[0], "name"))
            c.name = a[1];
        else if (is(a[0], "url"))
            c.url = a[1];
        else if (is(a[0], "role"))
            c.role = a[1];
        else if (is(a[0], "dir"))
            c.dir = parseDir(a[1]);
        else if (is(a[0], "class"))
            c.className = a[1];
        else
            throw MetaDataParserException(1);
    }
    target_->credits.push_back(c);
}

void MetaDataParser::parseDescription(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (!is(a[0], "url")) throw MetaDataParserException(1);
        target_->descriptionUrl = a[1];
    }
}

void MetaDataParser::parseLicense(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (is(a[0], "url"))
            target_->licenseUrl = a[1];
        else if (is(a[0], "id"))
            target_->licenseId = a[1];
        else
            throw MetaDataParserException(1);
    }
}

void MetaDataParser::parseCopyright(const char**) {}

void MetaDataParser::parseTrademark(const char**) {}

void MetaDataParser::parseLicensee(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (is(a[0], "name"))
            target_->licenseeName = a[1];
        else if (is(a[0], "dir"))
            target_->licenseeDir = parseDir(a[1]);
        else if (is(a[0], "class"))
            target_->licenseeClass = a[1];
        else
            throw MetaDataParserException(1);
    }
}

// The id goes into the work record, not the target, which receives the whole extension when the
// element ends. parseItem does the same with item_.
void MetaDataParser::parseExtension(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (!is(a[0], "id")) throw MetaDataParserException(1);
        extension_.id = a[1];
    }
}

void MetaDataParser::parseItem(const char** a)
{
    for (; a && a[0]; a += 2) {
        if (!is(a[0], "id")) throw MetaDataParserException(1);
        item_.id = a[1];
    }
}

// Shared by text, name and value, whose work records differ only in the list they end up in. It
// fills the attributes and leaves content alone, which contentData adds afterwards.
void MetaDataParser::parseTextAttr(const char** a, TextRecord& r)
{
    // Every element without xml:lang reads with no language, so writing it back adds none.
    r.lang.clear();
    for (; a && a[0]; a += 2) {
        if (is(a[0], "xml:lang"))
            r.lang = a[1];
        else if (is(a[0], "dir"))
            r.dir = parseDir(a[1]);
        else if (is(a[0], "class"))
            r.className = a[1];
        else
            throw MetaDataParserException(1);
    }
}

void MetaDataParser::parseText(const char** a)
{
    parseTextAttr(a, workText_);
}

void MetaDataParser::parseName(const char** a)
{
    parseTextAttr(a, workName_);
}

void MetaDataParser::parseValue(const char** a)
{
    parseTextAttr(a, workValue_);
}

} // namespace woff
