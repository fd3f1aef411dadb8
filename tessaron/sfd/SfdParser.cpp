// The SFD reader entry, its character input and the header line check.
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

namespace fontforge_sfd {

// Takes SFD text from a stream or a buffer to a filled ts::Package. go and goText point data_,
// size_ and pos_ at the bytes, SFDRead checks the header line and reads the font, and loadMM or
// SFD_2_TS converts the result. Beneath them lies the character layer: getc reads raw bytes,
// nlgetc joins lines continued by a backslash, and ungetc steps back.
void SfdParserAssertException::say() const {
    std::cerr << "Error while reading SFD file: " << ' ';
    if (line >= 0)
        std::cerr << ": " << message << " --- " << line;
    std::cerr << std::endl;
}

SfdParser::SfdParser() : impl_(new SfdParserImpl) {}
SfdParser::~SfdParser() = default;

// The numeric locale is left alone: every number is converted in the "C" locale whatever the
// process uses, which also keeps two readers on two threads from racing on the locale.
bool SfdParser::go(std::istream* in, ts::Package* package) {
    return impl_->go(in, package);
}

// The static is built once, on the first call, and that is thread-safe in C++; every caller gets
// the same mutex.
std::mutex& glyphIdentityLock() {
    static std::mutex lock;
    return lock;
}

const std::vector<std::string>& SfdParser::messages() const {
    return impl_->messages();
}

void SFD_GetFontMetaDataData_Init(SFD_GetFontMetaDataData* d) {
    *d = SFD_GetFontMetaDataData();
}

bool SfdParserImpl::go(std::istream* in, ts::Package* package) {
    if (!package || !package->font || !package->style)
        return false;
    // The whole stream is copied to memory because the reader steps back and looks ahead by moving
    // pos_.
    owned_.clear();
    if (in)
        owned_.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
    haveInput_ = in != nullptr;
    data_ = owned_.data();
    size_ = owned_.size();
    pos_ = 0;
    SplineFont font;
    // The result is not consulted: true from this method says the package could be filled, not
    // that the text was a valid font.
    SFDRead(font);
    if (font.mm)
        loadMM(font.mm, package->font, package->style);
    else
        SFD_2_TS(&font, package->font, package->style);
    return true;
}

// Reads the caller's bytes in place without a copy, so they must stay alive and unchanged while
// this parser reads from them.
bool SfdParserImpl::goText(const char* data, size_t size, ts::Package* package) {
    if (!package || !package->font || !package->style)
        return false;
    owned_.clear();
    haveInput_ = true;
    data_ = data;
    size_ = size;
    pos_ = 0;
    SplineFont font;
    SFDRead(font);
    if (font.mm)
        loadMM(font.mm, package->font, package->style);
    else
        SFD_2_TS(&font, package->font, package->style);
    return true;
}

void SfdParserImpl::setInput(std::string text) {
    owned_ = std::move(text);
    haveInput_ = true;
    // Taken after the move, since moving a string can change where its characters live.
    data_ = owned_.data();
    size_ = owned_.size();
    pos_ = 0;
}

int SfdParserImpl::SFDRead(SplineFont& font) {
    if (!haveInput_)
        return 0;
    // No exception leaves this method; each becomes 0, and `font` keeps what was read before it.
    try {
        const double version = SFDStartsCorrectly();
        if (version == -1)
            return 0;
        return SFD_GetFont(nullptr, float(version), font);
    } catch (const SfdParserAssertException& e) {
        const SfdParserAssertException copy(e.message, e.line);
        copy.say();
        return 0;
    } catch (...) {
        return 0;
    }
}

double SfdParserImpl::SFDStartsCorrectly() {
    if (getname(token_buffer) != 1 || std::strcmp(token_buffer, "SplineFontDB:") != 0)
        return -1;
    double version = 0;
    if (getreal(version) != 1)
        return -1;
    // Between 3 and 4 only versions above 3.09 and up to 3.21 pass: 3.1 is accepted, 3.05 is not.
    const bool accepted = version == 0 || version == 1 || version == 2 || version == 3 || version == 4 ||
                          (version > 3.09 && version <= 3.21);
    if (!accepted)
        return -1;
    int c = getc();
    while (c == '\\') {
        const int n = getc();
        if (n != '\n') {
            // Put back in reverse order of reading, leaving the position before the backslash.
            ungetc(n);
            ungetc(c);
            return -1;
        }
        c = getc();
    }
    if (c != '\r' && c != '\n') {
        ungetc(c);
        return -1;
    }
    // The line end is checked but left for the next read.
    ungetc(c);
    return version;
}

int SfdParserImpl::getc() {
    if (pos_ >= size_)
        return -1;
    // The cast keeps byte 0xff at 255, apart from the -1 that means end of input.
    return static_cast<unsigned char>(data_[pos_++]);
}

int SfdParserImpl::nlgetc() {
    int c = getc();
    while (c == '\\') {
        const int n = getc();
        if (n != '\n') {
            // A backslash before anything but a newline is an ordinary character, and what follows
            // it stays unread.
            ungetc(n);
            return c;
        }
        c = getc();
    }
    return c;
}

void SfdParserImpl::ungetc(int c) {
    // Steps back one byte without looking at the value. Putting back the end of input does
    // nothing, as no byte was consumed.
    if (c >= 0 && pos_ > 0)
        --pos_;
}

// Compares raw bytes, so a continued line does not match, and restores the position either way.
bool SfdParserImpl::PeekMatch(const char* text) {
    const size_t start = pos_;
    bool match = true;
    for (const char* p = text; *p; ++p) {
        const int c = getc();
        if (c != static_cast<unsigned char>(*p)) {
            match = false;
            break;
        }
    }
    pos_ = start;
    return match;
}

size_t SfdParserImpl::fread(char* buffer, size_t size, size_t count) {
    const size_t want = size * count;
    const size_t have = size_ - pos_ < want ? size_ - pos_ : want;
    std::memcpy(buffer, data_ + pos_, have);
    pos_ += have;
    // Only whole items are counted, though every byte copied is consumed: with 10 bytes left,
    // three items of 4 copy 10 and return 2.
    return size ? have / size : 0;
}

// Counts from the start of the text on each call, so the cost grows with the position.
int SfdParserImpl::currentLine() const {
    int line = 1;
    for (size_t i = 0; i < pos_ && i < size_; ++i)
        if (data_[i] == '\n')
            ++line;
    return line;
}

void SfdParserImpl::logwarning(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    messages_.push_back("line " + std::to_string(currentLine()) + ": " + text);
}

// May move past a line continuation, but the character returned is still the next one nlgetc
// gives.
int SfdParserImpl::peek() {
    const int c = nlgetc();
    ungetc(c);
    return c;
}

// Stops at a line end, where skipWhite goes on to the next line.
void SfdParserImpl::skipBlanks() {
    int c;
    do
        c = nlgetc();
    while (c == ' ' || c == '\t');
    ungetc(c);
}

void SfdParserImpl::skipWhite() {
    int c;
    do
        c = nlgetc();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    ungetc(c);
}

} // namespace fontforge_sfd
