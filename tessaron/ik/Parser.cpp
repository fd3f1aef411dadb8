// The Ikarus import front and the reading and applying of character tables.
#include "tessaron/ik/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace ik {

// Names the glyphs of an imported Ikarus font from a text table, and forwards the font reading
// itself to the IkarusParser it owns. readIKCharTable turns the text into rows; applyIKCharTable
// finds each row's glyph by number and changes its name and Unicode value. The two share nothing
// but the row vector. The font has to be read first, since rows without a matching glyph are
// skipped.
Parser::Parser(ts::Package& package, std::istream* stream)
    : parser_(std::make_unique<IkarusParser>(package.font, package.style, stream))
{
}

Parser::~Parser() = default;

bool Parser::go(ts::Options::IkarusImport& options) { return parser_->go(options); }

// After this go() has no font to fill; the reader's point lists and character index are kept.
void Parser::init()
{
    parser_->font = nullptr;
    parser_->style = nullptr;
    parser_->stream = nullptr;
    parser_->characterTable = nullptr;
    parser_->scale = 1.0;
    parser_->swap = false;
}

namespace {

bool startsWithNoCase(const std::string& line, const char* word)
{
    const size_t n = std::strlen(word);
    return line.size() >= n && strncasecmp(line.c_str(), word, n) == 0;
}

// Fields separated by ';', the blanks and control characters after each separator skipped.
std::vector<std::string> fields(const std::string& line)
{
    // One field exists from the start, so an empty line still gives one: "12; A;;x0041" gives
    // "12", "A", "" and "x0041". Blanks before a separator stay in the field.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ';') {
            out.back() += line[i];
            continue;
        }
        out.emplace_back();
        while (i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 1
               && static_cast<unsigned char>(line[i + 1]) <= 32)
            ++i;
    }
    return out;
}

} // namespace

bool Parser::readIKCharTable(std::istream* stream, std::vector<IkarusCharacter>& table)
{
    if (!stream || !stream->good())
        return false;
    stream->seekg(0, std::ios::end);
    const std::streamoff length = stream->good() ? std::streamoff(stream->tellg()) : -1;
    if (length <= 0)
        return false;
    stream->seekg(0);
    const std::string text((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t begin = 0;
    // The extra round at i == text.size() closes a last line that has no line break. Empty lines
    // are dropped, so "\r\n" counts as one break.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > begin)
                lines.push_back(text.substr(begin, i - begin));
            begin = i + 1;
        }

    size_t at = 0;
    while (at < lines.size() && !startsWithNoCase(lines[at], "Starttable"))
        ++at;
    if (at == lines.size())
        return false;
    ++at;
    while (at < lines.size() && lines[at].size() >= 3 && lines[at][0] == 'C' && lines[at][1] == ' ')
        ++at;
    if (at == lines.size())
        return false;
    // Columns are found by their header names, so their order is free; -1 marks a missing one, and
    // only the number column is required.
    int number = -1, name = -1, unicode = -1;
    const std::vector<std::string> header = fields(lines[at]);
    for (size_t f = 0; f < header.size(); ++f) {
        if (strcasecmp(header[f].c_str(), "URWNum") == 0)
            number = int(f);
        else if (strcasecmp(header[f].c_str(), "PSName") == 0)
            name = int(f);
        else if (strcasecmp(header[f].c_str(), "UNINum") == 0)
            unicode = int(f);
    }
    if (number < 0)
        return false;
    for (++at; at < lines.size() && !startsWithNoCase(lines[at], "endtable"); ++at) {
        const std::vector<std::string> row = fields(lines[at].substr(0, 511));
        IkarusCharacter c;
        unsigned short v = 0;
        if (size_t(number) < row.size() && std::sscanf(row[size_t(number)].c_str(), "%hu", &v) == 1)
            c.number = v;
        // %255s leaves room for the terminating zero in 256 bytes and ends the name at the first
        // blank.
        char glyphName[256] = {};
        if (name >= 0 && size_t(name) < row.size() && std::sscanf(row[size_t(name)].c_str(), "%255s", glyphName) == 1)
            c.name = glyphName;
        v = 0;
        // The value needs its leading x: "x0041" gives 65, while "0041" leaves 0, which means
        // none.
        if (unicode >= 0 && size_t(unicode) < row.size()
            && std::sscanf(row[size_t(unicode)].c_str(), "x%hx", &v) == 1)
            c.unicode = v;
        if (c.number != 0)
            table.push_back(c);
    }
    return true;
}

void Parser::applyIKCharTable(const std::vector<IkarusCharacter>& table, ts::Font* font)
{
    if (!font)
        return;
    font->rebuildMaps();
    for (const IkarusCharacter& c : table) {
        char key[16];
        // At least three digits: 7 gives "ik007" and 1234 gives "ik1234"; the longest key,
        // "ik65535", fits the buffer.
        std::snprintf(key, sizeof key, "ik%.03u", unsigned(c.number));
        ts::Glyph* g = font->findName(key, false);
        if (!g)
            continue;
        if (!c.name.empty())
            g->setName(c.name);
        // A row without a Unicode value clears the glyph's values, whereas a row without a name
        // leaves its name alone.
        if (c.unicode != 0)
            g->setUnicode(c.unicode);
        else
            g->unicodes.clear();
    }
    font->rebuildMaps();
}

} // namespace ik
