/*
 * Turns property-list text into a RapidXml tree held by the caller's document. The text is
 * trimmed, its element depth is measured by a scan that does not recurse, and a copy in the
 * document's buffer is then parsed in place, so the nodes stay usable only while that buffer is
 * left alone. A stream is read whole into a string and takes the same path. Failures return false
 * and leave the reason in error_.
 */
#include "tessaron/ufo/PListParser.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <sstream>

namespace ufo {

namespace {

bool blank(char c) { return c == '\0' || c == '\t' || c == '\n' || c == ' '; }

int lineOf(const char* begin, const char* at)
{
    return 1 + int(std::count(begin, at, '\n'));
}

} // namespace

// An opening tag adds one, a closing tag takes one away and a self-closed tag changes nothing, so
// an element holding one self-closed child peaks at 1.
bool nestingWithin(const char* text, size_t length, int limit)
{
    int depth = 0;
    size_t i = 0;
    while (i < length) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (i + 1 < length && (text[i + 1] == '?' || text[i + 1] == '!')) {
            ++i;
            continue;
        }
        const bool closing = i + 1 < length && text[i + 1] == '/';
        char quote = 0;
        size_t j = i + 1;
        // Quotes are tracked so that a greater-than sign inside an attribute value does not end
        // the tag.
        for (; j < length; ++j) {
            if (quote) {
                if (text[j] == quote)
                    quote = 0;
            } else if (text[j] == '"' || text[j] == '\'') {
                quote = text[j];
            } else if (text[j] == '>') {
                break;
            }
        }
        if (closing)
            --depth;
        else if (j >= length || text[j - 1] != '/')
            ++depth;
        if (depth > limit)
            return false;
        i = j + 1;
    }
    return true;
}

bool PListParser::go(const std::string& text, PListDocument* doc)
{
    error_.clear();
    if (!doc || text.empty()) {
        error_ = "empty";
        return false;
    }
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    if (begin == end) {
        error_ = "empty";
        return false;
    }
    if (!nestingWithin(text.data() + begin, end - begin, maxPListDepth)) {
        error_ = "elements nested too deeply";
        return false;
    }
    // The old nodes go before the buffer they point into is refilled. The refusals above leave the
    // document as it was.
    doc->clear();
    doc->buffer.assign(text.begin() + long(begin), text.begin() + long(end));
    // RapidXml reads up to a terminating zero.
    doc->buffer.push_back('\0');
    try {
        doc->parse<0>(doc->buffer.data());
    } catch (const rapidxml::parse_error& e) {
        const char* at = e.where<char>();
        const char* base = doc->buffer.data();
        int line = 1;
        if (at >= base && at <= base + doc->buffer.size())
            line = lineOf(base, at);
        // The blank lines trimmed off the front still count for the reader of the message.
        line += int(std::count(text.begin(), text.begin() + long(begin), '\n'));
        std::ostringstream s;
        s << "line " << line << ": " << e.what();
        error_ = s.str();
        doc->clear();
        return false;
    } catch (...) {
        error_ = "unreadable";
        doc->clear();
        return false;
    }
    return true;
}

bool PListParser::go(std::istream* in, PListDocument* doc)
{
    if (!in) {
        error_ = "no stream";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    return go(text, doc);
}

} // namespace ufo
