// sfnt tags.
#include "tessaron/sfnt/Tag.h"

#include "tessaron/sfnt/Stream.h"

#include <cstring>

namespace ot {

// Keeps a tag as four bytes in text order inside word and converts it to and from text, numbers
// and streams. Shorter text is filled up with spaces, so "cvt" is stored as "cvt ".
void Tag::set(char const* text)
{
    char b[4] = {' ', ' ', ' ', ' '};
    if (text) {
        for (int i = 0; i < 4 && text[i]; ++i) b[i] = text[i];
    }
    std::memcpy(&word, b, 4);
}

void Tag::set(std::string const& text)
{
    char b[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && i < text.size(); ++i) b[i] = text[i];
    std::memcpy(&word, b, 4);
}

// Returns true on a match, unlike strncmp. The argument is not padded: "cvt" does not match the
// stored "cvt ", and anything after its fourth character is ignored.
bool Tag::compare(char const* text) const
{
    if (!text) return false;
    char b[5] = {0, 0, 0, 0, 0};
    std::memcpy(b, &word, 4);
    return std::strncmp(b, text, 4) == 0;
}

// The next call on the same thread overwrites the result; text() returns a copy.
char const* Tag::getText() const
{
    // Per thread: messages on other threads format tags at the same time.
    thread_local char buffer[5] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, &word, 4);
    buffer[4] = 0;
    return buffer;
}

std::string Tag::text() const
{
    char b[4];
    std::memcpy(b, &word, 4);
    return std::string(b, 4);
}

// The first character is the highest byte: "post" gives 0x706F7374.
uint32_t Tag::value() const
{
    unsigned char b[4];
    std::memcpy(b, &word, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void Tag::get(Stream& s)
{
    uint32_t v = s.ul();
    unsigned char c[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    std::memcpy(&word, c, 4);
}

void Tag::get(Stream& s, unsigned& offset)
{
    s.seekg(offset);
    get(s);
    // Moves on to the next tag, but only after a successful read.
    offset += 4;
}

void Tag::put(Stream& s) const
{
    s.ul(value());
}

} // namespace ot
