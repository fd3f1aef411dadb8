// The text notation of Glyphs sources: a byte cursor the reader takes characters from.
#pragma once

#include <cstddef>
#include <string>

namespace glyphs {

// The whole document is held in memory: the reader looks one byte ahead, and a failure is named by
// the line it happened on.
class TextInput {
public:
    TextInput() = default;
    explicit TextInput(std::string text) : text_(std::move(text)) {}

    // -1 at the end; reading at the end leaves the input no longer good, as a stream would.
    int peek()
    {
        if (pos_ >= text_.size()) {
            ended_ = true;
            return -1;
        }
        return static_cast<unsigned char>(text_[pos_]);
    }
    int get()
    {
        const int c = peek();
        if (c >= 0)
            ++pos_;
        return c;
    }
    bool good() const { return !ended_; }
    bool atEnd() const { return pos_ >= text_.size(); }
    void rewind()
    {
        pos_ = 0;
        ended_ = false;
    }
    size_t position() const { return pos_; }
    // 1-based line of the byte at the position.
    int lineAt(size_t position) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    size_t pos_ = 0;
    bool ended_ = false;
};

// Whitespace as the classic C locale classifies it.
inline bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes a bare token may hold.
inline bool isBare(int c) { return c > 0x20 && c < 0x80; }

} // namespace glyphs
