// One write of a Type 1 font program: cleartext font dictionary, eexec-encrypted Private
// dictionary with OtherSubrs, Subrs and CharStrings, and the trailer; PFB segments or PFA text.
#include "tessaron/t1/T1Writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/Strings.h"
#include "tessaron/t1/Rounding.h"
#include "tessaron/t1/T1Strings.h"

namespace t1 {

namespace {

using ps::roundHalfAway;

std::string intText(double v)
{
    double r = roundHalfAway(v);
    // Casting a double outside the range of int is undefined, so clamp first: 3e9 prints as
    // 2147483647.
    if (r > 2147483647.0) r = 2147483647.0;
    if (r < -2147483648.0) r = -2147483648.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(r));
    return buf;
}

// Code points of valid UTF-8, else one per byte.
std::vector<uint32_t> codePoints(std::string const& s)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow: 0xE2 >> 4 is 14, so n is 2. A
        // stray continuation byte gives -1 and ends the UTF-8 reading.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) break;
        uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 84 A2 goes 0x2, 0x84, 0x2122, the trademark
            // sign that processString looks for.
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) break;
        out.push_back(cp);
        i += n + 1;
    }
    if (i == s.size()) return out;
    out.clear();
    for (unsigned char c : s) out.push_back(c);
    return out;
}

}  // namespace

T1Writer::T1Writer(ts::Package& package, std::ostream* out) : output(out), font(package.font), style(package.style)
{
    // Turns the keyword table round, from code to row. A code without a row keeps -1, which
    // writeCommand takes as nothing to write.
    for (int& k : keywordIndex) k = -1;
    for (int i = 0; i < 90; ++i) keywordIndex[t1strings[i].code] = i;
}

T1Writer::~T1Writer()
{
    // The glyph copies stay in use from preparation to the last charstring, so they are given up
    // only here. Slots may be null.
    for (ts::Glyph* g : glyphCopies)
        if (g) g->remove();
}

// Number of lead bytes before a charstring. A Type 1 reader drops lenIV bytes after decryption, 4
// unless the Private dictionary says otherwise, so this count and that entry must agree.
int T1Writer::prefixLength() const { return runOptions && runOptions->cid ? 1 : 4; }

// The Type 1 cipher: the high byte of the key masks the plain byte, and the cipher byte, not the
// plain one, feeds the next key. With key 55665 (0xD971) the character '1' (0x31) becomes 0x31 ^
// 0xD9 = 0xE8. The key advances in the caller's variable, so bytes must pass in output order, once
// each.
uint8_t T1Writer::encryptByte(uint8_t p, uint16_t& key)
{
    uint8_t c = static_cast<uint8_t>(p ^ (key >> 8));
    key = static_cast<uint16_t>((c + key) * c1 + c2);
    return c;
}

void T1Writer::encryptArray(char* p, size_t length, uint16_t& key)
{
    for (size_t i = 0; i < length; ++i) p[i] = static_cast<char>(encryptByte(static_cast<uint8_t>(p[i]), key));
}

void T1Writer::encryptArray(std::vector<char>& bytes, uint16_t& key) { encryptArray(bytes.data(), bytes.size(), key); }

// Works on a copy of charKey because an interpreter decrypts every charstring on its own, from the
// same starting key. The bytes are changed in place, so callers pass a copy of data they still
// need in plain form.
void T1Writer::encryptGlyph(std::vector<char>& bytes)
{
    uint16_t key = charKey;
    encryptArray(bytes, key);
}

// While encrypting is set, bytes run through the eexec cipher, with eexecKey carried from call to
// call; otherwise they go out unchanged. Charstrings reach this point already encrypted with
// charKey and so get a second layer. A length of zero or less succeeds without output.
bool T1Writer::write(char const* bytes, int length)
{
    if (!output || !output->good()) return false;
    if (length <= 0) return true;
    if (!encrypting) {
        output->write(bytes, length);
        return output->good();
    }
    static char const digits[] = "0123456789abcdef";
    for (int i = 0; i < length && output->good(); ++i) {
        uint8_t c = encryptByte(static_cast<uint8_t>(bytes[i]), eexecKey);
        if (hexOutput) {
            char pair[2] = {digits[c >> 4], digits[c & 15]};
            output->write(pair, 2);
            // Breaks the hex text after 36 bytes, or 72 digits. The return goes straight to the
            // stream, since eexec skips white space between hex digits and encrypting it would add
            // a byte to the data.
            if (++hexColumn == 36) {
                output->put('\r');
                hexColumn = 0;
            }
        } else {
            output->put(static_cast<char>(c));
        }
    }
    return output->good();
}

bool T1Writer::write(std::vector<char> const& bytes, int length)
{
    // A negative length means the whole vector; a length beyond its end is cut to the size.
    if (length < 0) length = static_cast<int>(bytes.size());
    return write(bytes.data(), std::min(length, static_cast<int>(bytes.size())));
}

// Low byte first: 0x1234 goes out as 34 12. It bypasses write, so these bytes are not encrypted
// and do not move eexecKey.
bool T1Writer::writeWord(uint16_t v)
{
    if (!output || !output->good()) return false;
    output->put(static_cast<char>(v & 0xFF));
    output->put(static_cast<char>(v >> 8));
    return output->good();
}

// Reduces text to printable ASCII. String mode is for text inside parentheses and keeps tabs and
// line ends and escapes what PostScript would misread, so a(b) becomes a\(b\). The other mode is
// for names and comment lines, where tabs and line ends vanish. Other characters without a rule
// below are dropped.
std::string T1Writer::processString(std::string const& text, bool stringMode)
{
    std::vector<uint32_t> cps = codePoints(text);
    std::string out;
    for (size_t i = 0; i < cps.size(); ++i) {
        uint32_t c = cps[i];
        if (c == 9 || c == 10 || c == 13) {
            if (stringMode) out += static_cast<char>(c);
        } else if (c == '(' || c == ')') {
            if (stringMode) out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\\') {
            // In a string, a backslash before t, r or n is kept as an escape and its letter
            // consumed with it. Elsewhere it is doubled, also at the end of the text, where a
            // single one would escape the closing parenthesis.
            if (!stringMode) {
                out += '\\';
            } else if (i + 1 < cps.size() && (cps[i + 1] == 't' || cps[i + 1] == 'r' || cps[i + 1] == 'n')) {
                out += '\\';
                out += static_cast<char>(cps[++i]);
            } else {
                out += "\\\\";
            }
        } else if (c == 0xA9 || c == 0xAE || c == 0x2122) {
            if (stringMode) out += c == 0xA9 ? "\\(c\\)" : c == 0xAE ? "\\(R\\)" : "\\(TM\\)";
        } else if (c == ' ' || (c >= 33 && c <= 126)) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool T1Writer::writeString(std::string const& text, bool stringMode) { return write(processString(text, stringMode)); }

bool T1Writer::writeToken(std::string const& text, bool newline)
{
    writeString(text, false);
    return put(newline ? '\n' : ' ');
}

bool T1Writer::writeCommand(int code, bool newline)
{
    // An unknown code writes nothing, not even the separator, and only reports the state of the
    // stream.
    if (code < 1 || code > 90 || keywordIndex[code] < 0) return output && output->good();
    write(t1strings[keywordIndex[code]].text);
    return put(newline ? '\n' : ' ');
}

bool T1Writer::writeInteger(double v, bool newline)
{
    write(intText(v));
    return put(newline ? '\n' : ' ');
}

bool T1Writer::writeIntegerLimit(double v, int low, int high, bool newline)
{
    // Limits apply after rounding: with -2000 and 2000, a value of -2500 is written as -2000.
    double r = std::min<double>(high, std::max<double>(low, roundHalfAway(v)));
    return writeInteger(r, newline);
}

bool T1Writer::writeDouble(double v, char const* format, bool newline)
{
    // Whole values are written without decimals, so 0 in a matrix is "0" and not "0.0000000000".
    if (v == std::floor(v)) return writeInteger(v, newline);
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    // snprintf takes its decimal sign from the C locale, while PostScript accepts only a point.
    if (char* comma = std::strchr(buf, ',')) *comma = '.';
    write(buf);
    return put(newline ? '\n' : ' ');
}

bool T1Writer::writeBool(bool b, bool newline)
{
    write(b ? "true" : "false");
    return put(newline ? '\n' : ' ');
}

// Writes the value and closes the definition, so the key must already be out. String mode keeps
// parentheses in the text from ending the string early.
bool T1Writer::writeStringData(std::string const& s)
{
    put('(');
    writeString(s, true);
    return write(") readonly def\n");
}

bool T1Writer::writeName(int code, std::string const& s, bool asString, bool newline)
{
    // An empty value leaves out the whole entry, key included. With asString the newline argument
    // has no effect, as writeStringData ends its own line.
    if (s.empty()) return output && output->good();
    writeCommand(code, false);
    if (asString) return writeStringData(s);
    writeString(s, false);
    return put(newline ? '\n' : ' ');
}

bool T1Writer::writeText(std::vector<char const*> const& lines)
{
    for (char const* l : lines) {
        write(l);
        endl();
    }
    return output && output->good();
}

bool T1Writer::writeIntegerArray(int code, std::vector<double> const& values, char const* suffix, double scale)
{
    if (values.empty()) return output && output->good();
    writeCommand(code, false);
    write("[ ");
    for (double v : values) {
        // Scaling comes before rounding: 10.4 at scale 2 gives 21, where rounding first would give
        // 20.
        write(intText(v * scale));
        put(' ');
    }
    put(']');
    write(suffix);
    return endl();
}

// Returns the index under which writeSubrsAndGlyphs later writes the subroutine, so the list must
// not be reordered once a number is in use. The comparison needs unencrypted bytes on both sides.
int T1Writer::findSubr(std::vector<char> const& bytes) const
{
    for (size_t i = 0; i < subroutines.size(); ++i)
        if (subroutines[i] == bytes) return static_cast<int>(i);
    return -1;
}

// A PFB segment starts with 0x80, a type (1 for text, 2 for binary) and a four-byte length. The
// length is not known yet, so zeros hold its place and segmentStart remembers where it lies. The
// stream must therefore be seekable.
bool T1Writer::openSegment(int type)
{
    if (!output || !output->good()) return false;
    char head[6] = {static_cast<char>(0x80), static_cast<char>(type), 0, 0, 0, 0};
    std::streamoff p = output->tellp();
    if (p < 0) return false;
    output->write(head, 6);
    segmentStart = p + 2;
    return output->good();
}

bool T1Writer::closeSegment()
{
    if (!output || !output->good()) return false;
    std::streamoff p = output->tellp();
    if (p < 0) return false;
    // The length field itself does not count: with the field at 2 and the stream now at 106, the
    // data is 106 - 2 - 4 = 100 bytes.
    uint32_t length = static_cast<uint32_t>(p - segmentStart - 4);
    output->seekp(segmentStart);
    char le[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                  static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
    output->write(le, 4);
    // Return to the end, or the next write would overwrite the segment's data.
    output->seekp(p);
    return output->good();
}

bool T1Writer::writeEncoding()
{
    writeCommand(T1_Encoding, false);
    if (style->coding.encodingType <= 1) return write("StandardEncoding def\n");
    // The loop copies the array from under the index for each put, so the array stays on the stack
    // for the dup lines and the closing def. Codes not set below keep .notdef.
    write("256 array\n0 1 255 {1 index exch /.notdef put } for\n");
    for (auto const& [code, name] : style->coding.encoding) {
        if (code < 1 || code > 255 || name == ".notdef" || name.empty()) continue;
        if (!font->findName(name)) continue;
        write("dup " + std::to_string(code) + " /" + processString(name, false) + " put\n");
    }
    return write("readonly def\n");
}

// Runs with encryption off and relies on scaleMatrix from go(); it also sets fontBBox. Its last
// line starts eexec, after which an interpreter expects encrypted data, so no more plain text may
// follow.
bool T1Writer::writeCleartext()
{
    ts::StyleNames const& names = style->names;
    write("%!PS-AdobeFont-1.0: ");
    writeToken(names.psn, true);
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // UTC keeps the stamp independent of the machine's time zone.
    gmtime_r(&now, &utc);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &utc);
    write(std::string("%%CreationDate: ") + stamp + "\n");
    write("%%VMusage: 120000 150000\n");
    write("11 dict begin\n");
    write("/FontInfo 15 dict dup begin\n");
    writeName(T1_version, names.version, true, true);
    std::string copyright = names.getName("copyright");
    std::string trademark = names.getName("trademark");
    bool swap = runOptions->swapNotice;
    std::string copyrightEntry = swap ? trademark : copyright;
    std::string noticeEntry = swap ? copyright : trademark;
    if (!copyrightEntry.empty()) {
        writeCommand(T1_Copyright, false);
        writeStringData(copyrightEntry);
    }
    if (!noticeEntry.empty()) {
        writeCommand(T1_Notice, false);
        writeStringData(noticeEntry);
    }
    writeName(T1_FamilyName, names.tfn, true, true);
    writeName(T1_FullName, names.ffn, true, true);
    ts::StyleMetrics const& m = style->metrics;
    writeCommand(T1_ItalicAngle, false);
    writeDouble(m.italicAngle, "%.2f", false);
    writeCommand(T1_def, true);
    writeCommand(T1_isFixedPitch, false);
    writeBool(style->flags.monospaced, false);
    writeCommand(T1_def, true);
    double s = scaleMatrix.xScale;
    writeCommand(T1_UnderlinePosition, false);
    // Moves from the top edge of the underline to its centre, which Type 1 expects: position -100
    // with thickness 50 gives -125 before scaling.
    writeIntegerLimit((m.underlinePosition - m.underlineThickness * 0.5) * s, -2000, 2000, false);
    writeCommand(T1_def, true);
    writeCommand(T1_UnderlineThickness, false);
    writeIntegerLimit(m.underlineThickness * s, -2000, 2000, false);
    writeCommand(T1_def, true);
    writeName(T1_Weight, names.weight, true, true);
    write("end readonly def\n");
    std::string fontName;
    for (char c : names.psn)
        if (static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 126) fontName += c;
    if (fontName.empty()) fontName = "Untitled";
    writeCommand(T1_FontName, false);
    write("/" + fontName + " ");
    writeCommand(T1_def, true);
    writeEncoding();
    write("/PaintType 0 def\n/FontType 1 def\n");
    double upm = m.upm > 0 ? m.upm : 1000;
    // Must match the scaling in go(): outlines brought to 1000 units need 0.001, others 1/upm,
    // about 0.000488 for 2048. Such small values are why the entries get ten decimals.
    double a = runOptions->scale1000 ? 0.001 : 1.0 / upm;
    writeCommand(T1_FontMatrix, false);
    write("[ ");
    writeDouble(a, "%.10f", false);
    writeDouble(m.matrix.xyScale, "%.10f", false);
    writeDouble(m.matrix.yxScale, "%.10f", false);
    writeDouble(a, "%.10f", false);
    write("0 0 ] readonly def\n");
    int uniqueId = 0;
    if (style->findValue("postscriptUniqueID", uniqueId) && uniqueId != 0) {
        writeCommand(T1_UniqueID, false);
        writeInteger(uniqueId, false);
        writeCommand(T1_def, true);
    }
    auto const& xuid = style->flags.xuid;
    if (std::any_of(xuid.begin(), xuid.end(), [](int v) { return v != 0; })) {
        writeCommand(T1_XUID, false);
        write("[ ");
        for (int v : xuid) write(std::to_string(v) + " ");
        write("] def\n");
    }
    fontBBox = font->boundingBox(scaleMatrix);
    ts::Rect b = fontBBox.isEmpty() ? ts::Rect(0, 0, 0, 0) : fontBBox;
    writeCommand(T1_FontBBox, false);
    // Rounds outward so the box still encloses the outlines: -10.2 to 500.3 becomes -11 to 501.
    write("{" + intText(std::floor(b.left)) + " " + intText(std::floor(b.bottom)) + " " + intText(std::ceil(b.right)) +
          " " + intText(std::ceil(b.top)) + "} readonly def\n");
    write("currentdict end\n");
    return write("currentfile eexec\n");
}

bool T1Writer::writePrivateStart()
{
    // An eexec reader discards the first four decrypted bytes, so these must be the first ones
    // encrypted. The first turns into 0xE8, no hex digit, which lets a reader recognise binary
    // data.
    write("1234");
    write("dup /Private 18 dict dup begin\n");
    // RD reads exactly as many bytes as the number before it, starting after one space. Subrs and
    // CharStrings use RD, ND and NP, so the definitions come first.
    write("/RD { string currentfile exch readstring pop } executeonly def\n");
    write("/ND { noaccess def } executeonly def\n");
    return write("/NP { noaccess put } executeonly def\n");
}

bool T1Writer::writeTrailer()
{
    writeText(t1TrailerLines);
    // Encryption stops only after the trailer lines, because closefile must itself be read through
    // eexec. The zeros and cleartomark are plain text and, in PFB, need a text segment of their
    // own.
    encrypting = false;
    if (pfaOutput) {
        endl();
    } else {
        closeSegment();
        openSegment(1);
    }
    for (int i = 0; i < 8; ++i) {
        write(t1ZeroLine);
        endl();
    }
    write("cleartomark\n");
    if (!pfaOutput) {
        closeSegment();
        // The PFB end mark is type 3 and has no length field.
        char end[2] = {static_cast<char>(0x80), 3};
        write(end, 2);
    }
    return output->good();
}

std::string T1Writer::glyphName(ts::Glyph const* glyph)
{
    std::string name = ts::_fix_hyphen(glyph->name);
    // A leading digit gets an underscore, so "1st" becomes "_1st" and keeps its digit through the
    // filter below.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "_" + name;
    std::string base;
    if (runOptions->unicodeNames && !glyph->unicodes.empty()) base = ts::Nametable::T.name(glyph->unicodes.front());
    if (base.empty()) {
        bool started = false;
        for (char c : name) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            bool digit = c >= '0' && c <= '9';
            if (c == '.' || c == '_' || letter) {
                base += c;
                started = true;
            } else if (digit && started) {
                base += c;
            }
        }
    }
    std::string candidate = base;
    // Names are dictionary keys, so a repeat would replace the earlier glyph: a second "a" becomes
    // "a.1", a third "a.2".
    for (int k = 1; usedNames.count(candidate); ++k) candidate = base + "." + std::to_string(k);
    usedNames.insert(candidate);
    return candidate;
}

bool T1Writer::writeGlyph(ts::Glyph* glyph, ts::GlyphsR const& glyphs)
{
    outline.assign(glyph, glyphs);
    charstring.clear();
    charstring.rounding = outline.rounding();
    charstring.type2 = false;
    charstring.dictMode = false;
    // The lead bytes go in before the outline and count towards the length written for RD.
    charstring.prefix(prefixLength());
    outline.render(charstring);
    std::string name = glyph->name == ".notdef" ? std::string(".notdef") : glyphName(glyph);
    write("/" + name + " " + std::to_string(charstring.bytes.size()) + " RD ");
    std::vector<char> bytes = charstring.bytes;
    encryptGlyph(bytes);
    write(bytes);
    return write(" ND\n");
}

// Writes Subrs first, then CharStrings with .notdef at their head. The array size is written up
// front, so the subroutine list must be complete before this call.
bool T1Writer::writeSubrsAndGlyphs()
{
    write("/Subrs " + std::to_string(subroutines.size()) + " array\n");
    for (size_t i = 0; i < subroutines.size(); ++i) {
        std::vector<char> bytes = subroutines[i];
        write("dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + " RD ");
        encryptGlyph(bytes);
        write(bytes);
        write(" NP\n");
    }
    write("ND\n");

    ts::GlyphsR::NameMap byName;
    ts::Glyph* notdef = nullptr;
    for (ts::Glyph* g : glyphCopies) {
        if (!g || g->name.empty()) continue;
        // emplace keeps the first glyph of a name; later ones with that name do not replace it in
        // lookups.
        byName.emplace(g->name, g);
        if (!notdef && g->name == ".notdef") notdef = g;
    }
    ts::GlyphsR set(&byName);
    // This is a dictionary capacity, not an exact count: null and unnamed copies are included
    // though skipped below, and one place is added for a made-up .notdef.
    size_t count = glyphCopies.size() + (notdef ? 0 : 1);
    write("2 index /CharStrings " + std::to_string(count) + " dict dup begin\n");
    if (notdef) {
        writeGlyph(notdef, set);
    } else {
        ts::Glyph blank;
        blank.setName(".notdef");
        // The blank glyph is half an em wide, 500 units at 1000 per em.
        blank.advanceWidth = std::max(0.0, style->metrics.upm * 0.5);
        writeGlyph(&blank, set);
    }
    int index = 1;
    for (ts::Glyph* g : glyphCopies) {
        if (!g || g->name.empty() || g == notdef || g->name == ".notdef") continue;
        g->index = index++;
        writeGlyph(g, set);
    }
    return output->good();
}

// Runs the whole export in a fixed order: set-up, cleartext, then under encryption the Private
// dictionary, hinting, Subrs, glyphs and trailer. A false result can leave partial output in the
// stream.
bool T1Writer::go(ts::Options::T1Export& options)
{
    if (!output || !output->good() || !font || !style) return false;
    runOptions = &options;
    useFlex = options.flex;
    outline.setOptions(false, options.flex, options.decompose, options.hinting, options.useBwLayer);
    outline.setRounding(options.roundCoordinates ? ps::Charstring::roundAll : ps::Charstring::fractions);
    double upm = style->metrics.upm > 0 ? style->metrics.upm : 1000;
    if (options.scale1000) {
        // At 2048 units per em the factor is 1000 / 2048, about 0.488. The same matrix scales the
        // font box and underline values.
        scaleMatrix = ts::Matrix(1000 / upm, 0, 0, 1000 / upm, 0, 0);
        outline.setMatrix(scaleMatrix);
    }
    outline.setReverse(options.fixDirection);
    // 55665 is the eexec starting key of the Type 1 format. write() advances it, so it is set anew
    // for the run.
    eexecKey = 55665;
    encrypting = false;
    hexOutput = options.ASCII;
    pfaOutput = options.downloadable;
    if (!pfaOutput) openSegment(1);
    writeCleartext();
    if (!pfaOutput) {
        closeSegment();
        // The segment opens before the first encrypted byte so that its length covers the whole
        // eexec part.
        openSegment(2);
    }
    hexColumn = 0;
    encrypting = true;
    writePrivateStart();
    prepareHintingFirst();
    if (!prepareGlyphs()) return false;
    prepareHintingSecond();
    writePrivateHinting();
    // Fill the box cache: replacement subroutines measure side bearings from it.
    ts::GlyphsR::NameMap byName;
    for (ts::Glyph* g : glyphCopies)
        if (g && !g->name.empty()) byName.emplace(g->name, g);
    ts::GlyphsR set(&byName);
    for (ts::Glyph* g : glyphCopies) outline.getBoundingBox(g, set);
    // Comes after the box cache and before the Subrs array, whose size is fixed once written.
    if (options.hinting) prepareHR();
    writeSubrsAndGlyphs();
    writeTrailer();
    // A stream that failed on the way leaves a truncated font: that is no success.
    return output->good();
}

}  // namespace t1
