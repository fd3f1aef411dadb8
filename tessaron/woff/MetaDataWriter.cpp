// The metadata XML, line by line, with the reader's inline mark-up passed through and all else escaped.
#include "tessaron/woff/MetaDataWriter.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <zlib.h>

#include <cctype>
#include <vector>

namespace woff {

namespace {

// Turns a metadata record into XML text and, for a font file, into a zlib block on its stream.
// writeMetaData calls writeMetaDataXML, which prints the sections in a fixed order and hands
// nested parts to the public element writers; text, name and value elements all end in textShaped.
// Attribute values and plain content go through escape, while the content of text elements goes
// through textContent, which lets div and span tags stand. The writer keeps no state: results
// travel by the stream and the length arguments.
std::string escape(std::string const& v, bool quotes)
{
    std::string out;
    out.reserve(v.size());
    for (char c : v) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            // A double quote would end the value that attr opens, so it is replaced there; in
            // element content it is an ordinary character and stays.
            out += quotes ? "&quot;" : "\"";
            break;
        default: out += c;
        }
    }
    return out;
}

// The length of a div or span tag at `at` as the reader keeps it (attribute values already
// escaped), or 0 when the text there is not such a tag.
size_t inlineTag(std::string const& s, size_t at)
{
    size_t i = at + 1;
    bool const closing = i < s.size() && s[i] == '/';
    if (closing) ++i;
    size_t nameLen = 0;
    // Here i is at most s.size(), so at the end of the text compare sees a short or empty piece
    // and finds no match instead of throwing. A longer name such as "divider" also matches its
    // first three letters; it is refused further down, where a blank or the closing bracket must
    // follow.
    if (s.compare(i, 3, "div") == 0)
        nameLen = 3;
    else if (s.compare(i, 4, "span") == 0)
        nameLen = 4;
    else
        return 0;
    i += nameLen;
    if (closing) return i < s.size() && s[i] == '>' ? i + 1 - at : 0;
    // Each round takes exactly one blank and one name="value" pair. A div tag with class="a"
    // leaves the loop at i = 14 and returns 15, while two blanks in a row, a blank before the
    // closing bracket or single quotes give 0.
    while (i < s.size() && s[i] == ' ') {
        ++i;
        size_t const nameStart = i;
        // The cast is needed because isalnum is undefined for negative values, which UTF-8 bytes
        // above 127 give where char is signed.
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == ':' || s[i] == '-' ||
                                s[i] == '_' || s[i] == '.'))
            ++i;
        if (i == nameStart || s.compare(i, 2, "=\"") != 0) return 0;
        i += 2;
        while (i < s.size() && s[i] != '"' && s[i] != '<' && s[i] != '>') ++i;
        // A value that meets an angle bracket or the end of the text before its closing quote
        // makes the whole tag ordinary text.
        if (i >= s.size() || s[i] != '"') return 0;
        ++i;
    }
    return i < s.size() && s[i] == '>' ? i + 1 - at : 0;
}

// Stored mark-up of inline elements passes through; a bare ampersand or angle bracket is escaped.
std::string textContent(std::string const& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            if (size_t const n = inlineTag(s, i)) {
                // Copied unchanged, because a second escaping would damage the entities already
                // inside the attribute values.
                out.append(s, i, n);
                i += n;
                continue;
            }
        }
        out += escape(std::string(1, s[i]), false);
        ++i;
    }
    return out;
}

void attr(std::ostream& out, char const* name, std::string const& value)
{
    out << ' ' << name << "=\"" << escape(value, true) << '"';
}

void attrIfSet(std::ostream& out, char const* name, std::string const& value)
{
    if (!value.empty()) attr(out, name, value);
}

// Left to right is the default of the metadata format, so only rtl is written. trailingBlank
// alters nothing but the white space between attributes.
void dirIfSet(std::ostream& out, Dir d, bool trailingBlank)
{
    if (d == Dir::rtl) out << (trailingBlank ? " dir=\"rtl\" " : " dir=\"rtl\"");
}

// Empty content drops the whole element, even when a language or class is set. A fresh TextRecord
// has the language "en" and so gets xml:lang, whereas one emptied by clear() gets none. markup is
// true only for text elements; a div tag in a name or value comes out as escaped characters.
void textShaped(std::ostream& out, char const* element, TextRecord const& r, bool markup)
{
    if (r.content.empty()) return;
    out << "    <" << element;
    attrIfSet(out, "xml:lang", r.lang);
    dirIfSet(out, r.dir, false);
    attrIfSet(out, "class", r.className);
    out << '>' << (markup ? textContent(r.content) : escape(r.content, false)) << "</" << element << ">\n";
}

void textBlock(std::ostream& out, MetaDataWriter const& w, std::vector<Text> const& texts)
{
    for (Text const& t : texts) w.writeMetaText(out, t);
}

} // namespace

void MetaDataWriter::writeMetaText(std::ostream& out, Text const& t) const
{
    textShaped(out, "text", t, true);
}

void MetaDataWriter::writeMetaName(std::ostream& out, Name const& n) const
{
    textShaped(out, "name", n, false);
}

void MetaDataWriter::writeMetaValue(std::ostream& out, Value const& v) const
{
    textShaped(out, "value", v, false);
}

// The element is written even when it has no names or values; names come before values.
void MetaDataWriter::writeMetaItem(std::ostream& out, Item const& i) const
{
    out << "    <item";
    attrIfSet(out, "id", i.id);
    out << ">\n";
    for (Name const& n : i.names) writeMetaName(out, n);
    for (Value const& v : i.values) writeMetaValue(out, v);
    out << "  </item>\n";
}

void MetaDataWriter::writeMetaExtension(std::ostream& out, Extension const& e) const
{
    out << "  <extension";
    attrIfSet(out, "id", e.id);
    out << ">\n";
    for (Name const& n : e.names) writeMetaName(out, n);
    for (Item const& i : e.items) writeMetaItem(out, i);
    out << "  </extension>\n";
}

void MetaDataWriter::writeMetaDataXML(WoffMetaData const& d, uint32_t& length, std::ostringstream& out) const
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<metadata version=\"1.0\">\n";
    if (!d.uniqueid.empty()) {
        out << "  <uniqueid";
        attr(out, "id", d.uniqueid);
        out << " />\n";
    }
    // The name decides whether there is a vendor at all: a url, direction or class without it is
    // not written. The licensee below follows the same rule.
    if (!d.vendorName.empty()) {
        out << "  <vendor";
        attr(out, "name", d.vendorName);
        attrIfSet(out, "url", d.vendorUrl);
        dirIfSet(out, d.vendorDir, true);
        attrIfSet(out, "class", d.vendorClass);
        out << " />\n";
    }
    if (!d.credits.empty()) {
        out << "  <credits>\n";
        for (Credit const& c : d.credits) {
            out << "  <credit";
            // The name goes through attr and so is present even when empty, unlike the optional
            // attributes after it.
            attr(out, "name", c.name);
            attrIfSet(out, "url", c.url);
            attrIfSet(out, "role", c.role);
            dirIfSet(out, c.dir, true);
            attrIfSet(out, "class", c.className);
            out << " />\n";
        }
        out << "  </credits>\n";
    }
    if (!d.descriptionUrl.empty() || !d.descriptionTexts.empty()) {
        out << "  <description";
        attrIfSet(out, "url", d.descriptionUrl);
        out << ">\n";
        textBlock(out, *this, d.descriptionTexts);
        out << "  </description>\n";
    }
    if (!d.licenseUrl.empty() || !d.licenseId.empty() || !d.licenseTexts.empty()) {
        out << "  <license";
        attrIfSet(out, "url", d.licenseUrl);
        attrIfSet(out, "id", d.licenseId);
        out << ">\n";
        textBlock(out, *this, d.licenseTexts);
        out << "  </license>\n";
    }
    if (!d.copyrightTexts.empty()) {
        out << "  <copyright>\n";
        textBlock(out, *this, d.copyrightTexts);
        out << "  </copyright>\n";
    }
    if (!d.trademarkTexts.empty()) {
        out << "  <trademark>\n";
        textBlock(out, *this, d.trademarkTexts);
        out << "  </trademark>\n";
    }
    if (!d.licenseeName.empty()) {
        out << "  <licensee";
        attr(out, "name", d.licenseeName);
        dirIfSet(out, d.licenseeDir, false);
        attrIfSet(out, "class", d.licenseeClass);
        out << " />\n";
    }
    for (Extension const& e : d.extensions) writeMetaExtension(out, e);
    out << "</metadata>\n";
    // tellp counts from the start of the stream, so out must come in empty if length is to be the
    // size of this XML alone. On a failed stream it gives -1, which is reported as UINT32_MAX.
    std::streamoff const p = out.tellp();
    length = out.fail() || p < 0 ? UINT32_MAX : uint32_t(p);
}

void MetaDataWriter::writeMetaData(WoffMetaData const* data, uint32_t& origLength, ot::Stream* s) const
{
    // Set first, so that the early returns and the exception below leave 0, which
    // Opentype2Woff::go takes to mean that there is no metadata block.
    origLength = 0;
    if (!data || !data->validate() || !s) return;
    std::ostringstream xml;
    uint32_t length = 0;
    writeMetaDataXML(*data, length, xml);
    std::string const text = xml.str();
    // The buffer is no larger than the XML, so compress2 returns Z_BUF_ERROR when the result does
    // not fit, and the block is then left out.
    std::vector<Bytef> packed(text.size());
    uLongf packedLength = packed.size();
    if (text.empty() || compress2(packed.data(), &packedLength, reinterpret_cast<Bytef const*>(text.data()),
                                  text.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
        return;
    if (!s->out || !s->out->good()) throw ot::Exception(6);
    s->write(reinterpret_cast<char const*>(packed.data()), packedLength);
    origLength = uint32_t(text.size());
}

} // namespace woff
