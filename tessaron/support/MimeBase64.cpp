// Base64 in the two wrappings that the XML formats use for binary data: MIME text and data URIs.
#include "tessaron/support/MimeBase64.h"

#include <cstring>
#include <istream>
#include <new>
#include <ostream>

namespace xml {

namespace {

// Decodes and encodes base64 under a MIME header or a data URI prefix. The decoder reads line by
// line: decode_feed treats lines as headers until one looks like pure base64, then decodes into
// output_, which go writes out at the end. For a data URI, changeHRefDataTitle first cuts the line
// to its payload and feeds matching headers. The encoder has two separate paths:
// MimeBase64EncoderImpl pulls lines from a memory buffer, while MimeBase64Encoder::encode works
// directly from stream to stream.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kMimeTitle[] = "Content-Type: image/png; charset=US-ASCII\r\nContent-transfer-encoding: base64\r\n\r\n";
const char kUriTitle[] = "data:image/png;base64,";

bool isTokenChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // '/' belongs to a token, so "image/png" is one token, while ':', ';' and '=' separate tokens.
    return c == '-' || c == '.' || c == '/' || c == '\\' || c == '_' || c == '~';
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    return true;
}

// A data URI may be wrapped or end with CR LF; none of its white space belongs to the payload.
bool isUriBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

} // namespace

bool mime_ispunct(char c) { return !isTokenChar(static_cast<unsigned char>(c)); }

void fixname(char* name)
{
    if (!name)
        return;
    // Cuts the name in place at the first character that is not a token character: "my pic.png"
    // becomes "my".
    while (*name && isTokenChar(static_cast<unsigned char>(*name)))
        ++name;
    *name = 0;
}

int cvt_ascii(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Padding has a value of its own so that new_decode_state can accept it and still reject
    // foreign characters, which give -1. base64_decode stops at either.
    if (c == '=')
        return -2;
    return -1;
}

bool acquire_token(const char* line, TOKENTYPE type, TOKEN* token)
{
    if (!line || !token)
        return false;
    // A field name is sought from the start of the line. Other types go on from token->pos, so the
    // token must come from an earlier call on the same line.
    int i = (type == ttFieldName) ? 0 : token->pos;
    if (type == ttParameterValue) {
        while (line[i] && line[i] != '\n' && line[i] != '=')
            ++i;
        if (line[i] == '=')
            ++i;
    }
    for (;;) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (isTokenChar(c))
            break;
        if (c < 32 || c >= 127) { // NUL, line end, other controls and 8-bit bytes end the line
            // The empty token matches no word in compare_token, and since pos stays on the ending
            // character, another ttValue call ends here again.
            token->ptr = line + i;
            token->length = 0;
            token->pos = i;
            token->state = ttEnd;
            return false;
        }
        ++i;
    }
    int start = i;
    while (isTokenChar(static_cast<unsigned char>(line[i])))
        ++i;
    token->ptr = line + start;
    token->length = i - start;
    token->pos = i;
    token->state = type;
    return true;
}

bool compare_token(const TOKEN* token, const char* word)
{
    if (!token || !word || token->length < 1 || !token->ptr)
        return false;
    for (int i = 0; i < token->length; ++i) {
        if (!word[i] || lowerAscii(token->ptr[i]) != lowerAscii(word[i]))
            return false;
    }
    // The word has to end where the token ends: token "Content" does not match "Content-Type",
    // because '-' goes on with the word.
    return !isTokenChar(static_cast<unsigned char>(word[token->length]));
}

int new_decode_state(const char* line, int state)
{
    if (!line)
        return state;
    bool sawText = false;
    bool sawBlank = false;
    for (const char* p = line; *p && *p != '\n'; ++p) {
        char c = *p;
        if (c == ' ' || c == '\t') {
            sawBlank = true;
            continue;
        }
        // Blanks are accepted only at the end of the line; text after one means that this is not a
        // payload line.
        if (sawBlank)
            return -2;
        // This is what tells headers from payload: the '-' in "Content-Type" is not in the base64
        // alphabet. '=' gives -2 and passes.
        if (cvt_ascii(static_cast<unsigned char>(c)) == -1)
            return -2;
        sawText = true;
    }
    return sawText ? 1 : state;
}

// ---- decoder ----

MimeBase64DecoderImpl::MimeBase64DecoderImpl() { init(); }

void MimeBase64DecoderImpl::init()
{
    partState_ = 0;
    token_ = TOKEN();
    // Base64 is assumed until a transfer-encoding header says otherwise, so a payload without
    // headers is decoded too.
    notBase64_ = false;
    params_ = BASE64_PARAMS();
    continuesContentType_ = false;
}

// Swapping with an empty vector gives the memory back, which clear() would not do, and brings the
// capacity to 0, the value put_char tests for.
void MimeBase64DecoderImpl::done() { std::vector<char>().swap(output_); }

void MimeBase64DecoderImpl::put_char(char c)
{
    // Grows geometrically beyond the first 16384 bytes, so that large pictures are not copied
    // over and over.
    if (output_.capacity() == 0)
        output_.reserve(16384);
    output_.push_back(c);
}

int MimeBase64DecoderImpl::base64_decode(const char* text, BASE64_PARAMS* params)
{
    for (const char* p = text;; ++p) {
        char c = *p;
        if (c == 0 || c == '\n' || c == ' ')
            return 0;
        int v = cvt_ascii(static_cast<unsigned char>(c));
        if (v < 0)
            return -1;
        // The pending bits stay in params between calls, so a group of four characters may
        // continue on the next line. At most 12 bits are pending, so the mask drops only bits
        // already given out. For "QU", 16 and 20 make 1044 in 12 bits; shifted right by 4 that is
        // 65, 'A', with 4 bits left over.
        params->bits = ((params->bits << 6) | unsigned(v)) & 0xFFFFu;
        params->bitsNum += 6;
        if (params->bitsNum >= 8) {
            params->bitsNum -= 8;
            put_char(char((params->bits >> params->bitsNum) & 0xFF));
        }
    }
}

int MimeBase64DecoderImpl::decode_feed(const char* line)
{
    if (partState_ == 1) {
        // An empty line, a control character or an 8-bit byte, negative as signed char, does not
        // count as payload. '+' and '/' lie above '*', so no line starting with a base64 digit is
        // caught. Leftover bits make the result -1.
        if (static_cast<signed char>(line[0]) <= '*')
            return params_.bitsNum ? -1 : 0;
        return notBase64_ ? 0 : base64_decode(line, &params_);
    }
    if (new_decode_state(line, 0) == 1) {
        partState_ = 1;
        return notBase64_ ? 0 : base64_decode(line, &params_);
    }
    acquire_token(line, ttFieldName, &token_);
    if (compare_token(&token_, "Content-transfer-encoding")) {
        bool base64 = false;
        while (acquire_token(line, ttValue, &token_))
            if (compare_token(&token_, "base64"))
                base64 = true;
        // Under any other encoding the payload lines are passed over, output_ stays empty and go
        // returns false.
        notBase64_ = !base64;
        continuesContentType_ = false;
    } else if (compare_token(&token_, "Content-Type") || continuesContentType_) {
        // Parameters such as "name" may go on over the next lines; they do not change the decoding.
        size_t n = std::strlen(line);
        while (n > 0 && static_cast<signed char>(line[n - 1]) <= 32)
            --n;
        // A trailing ';' announces more parameters, so the next header line is taken as part of
        // this field.
        continuesContentType_ = n > 0 && line[n - 1] == ';';
    }
    return 0;
}

bool MimeBase64DecoderImpl::changeHRefDataTitle(std::string& line)
{
    if (!startsWithNoCase(line, "data:image/png"))
        return false;
    std::string text;
    text.reserve(line.size());
    // 14 is the length of "data:image/png", which has just been matched.
    for (size_t i = 14; i < line.size(); ++i)
        if (!isUriBlank(line[i]))
            text += line[i];
    if (text.empty())
        return false;
    size_t p = 0;
    for (;;) {
        // The word has to come before the first comma, where the data begins; a URI without it is
        // refused and line stays unchanged.
        if (p >= text.size() || text[p] == ',')
            return false;
        if (startsWithNoCase(text.substr(p, 6), "base64"))
            break;
        ++p;
    }
    p += 6;
    if (p >= text.size())
        return false;
    while (p < text.size() && text[p] != ',')
        ++p;
    if (p >= text.size())
        return false;
    line = text.substr(p + 1);
    // These lines put the decoder in the state that a MIME header would. For
    // "data:image/png;base64,QUJD" line is now "QUJD", which decode_feed turns into "ABC".
    decode_feed("Content-Type: image/png; charset=US-ASCII");
    decode_feed("Content-transfer-encoding: base64");
    return true;
}

bool MimeBase64DecoderImpl::go(MimeMode mode, std::istream* in, std::ostream* out)
{
    if (!in || !out)
        return false;
    // init does not touch output_, so done has to empty it, or a second call would write the first
    // picture again.
    done();
    init();
    try {
        std::string line;
        while (std::getline(*in, line)) {
            size_t skip = 0;
            // The signed comparison also skips leading bytes from 0x80 up, such as a UTF-8 byte
            // order mark.
            while (skip < line.size() && static_cast<signed char>(line[skip]) <= 32)
                ++skip;
            line.erase(0, skip);
            if (mode == 1 && !changeHRefDataTitle(line))
                return false;
            decode_feed(line.c_str());
        }
    } catch (const std::bad_alloc&) {
        done();
        return false;
    }
    if (output_.empty())
        return false;
    // Nothing reaches out before the whole input has been read, so input that is refused leaves it
    // untouched.
    out->write(output_.data(), std::streamsize(output_.size()));
    return out->good();
}

MimeBase64Decoder::MimeBase64Decoder() : impl_(new MimeBase64DecoderImpl) {}

MimeBase64Decoder::~MimeBase64Decoder()
{
    impl_->done();
    delete impl_;
}

bool MimeBase64Decoder::go(MimeMode mode, std::istream* in, std::ostream* out) { return impl_->go(mode, in, out); }

// ---- encoder ----

const char* MimeBase64EncoderImpl::compose_title(MimeMode mode)
{
    if (mode == 0)
        text_ = kMimeTitle;
    else if (mode == 1)
        text_ = kUriTitle;
    else
        text_.clear();
    return text_.c_str();
}

const char* MimeBase64EncoderImpl::encode_line()
{
    if (position_ < 0)
        return nullptr;
    text_.clear();
    // 72 characters hold exactly 54 bytes, so a full line leaves no bits pending and padding can
    // occur only on the last line.
    while (text_.size() < 72) {
        if (bitsNum_ >= 6) {
            bitsNum_ -= 6;
            text_ += kAlphabet[(bits_ >> bitsNum_) & 63];
            bits_ &= (1u << bitsNum_) - 1;
            continue;
        }
        if (position_ < count_) {
            bits_ = (bits_ << 8) | data_[position_++];
            bitsNum_ += 8;
            continue;
        }
        // The last bits are filled up with zeros on the right. For the single byte 65, the first
        // six bits give 'Q', the remaining 01 becomes 010000, again 'Q', and the padding makes it
        // "QQ==".
        if (bitsNum_ > 0) {
            text_ += kAlphabet[(bits_ << (6 - bitsNum_)) & 63];
            bits_ = 0;
            bitsNum_ = 0;
            continue;
        }
        while (text_.size() % 4)
            text_ += '=';
        position_ = -1; // every byte given out
        break;
    }
    // Data that ended exactly on a full line leaves nothing for this call, so null ends the
    // caller's loop without an empty line.
    if (text_.empty()) {
        position_ = -1;
        return nullptr;
    }
    lineLength_ = int(text_.size());
    return text_.c_str();
}

bool MimeBase64EncoderImpl::go(MimeMode mode, const char* data, int length, std::ostream* out, bool crlf)
{
    if (!data || !out || !out->good())
        return false;
    data_ = reinterpret_cast<const unsigned char*>(data);
    position_ = 0;
    // A negative length counts as no data, and only the title is written.
    count_ = length > 0 ? length : 0;
    bits_ = 0;
    bitsNum_ = 0;
    lineLength_ = 0;
    *out << compose_title(mode);
    while (const char* line = encode_line()) {
        *out << line;
        if (crlf)
            *out << "\r\n";
    }
    out->flush();
    return true;
}

MimeBase64Encoder::MimeBase64Encoder(bool crlf) : impl_(new MimeBase64EncoderImpl), crlf_(crlf) {}

MimeBase64Encoder::~MimeBase64Encoder() { delete impl_; }

bool MimeBase64Encoder::go(MimeMode mode, const char* data, int length, std::ostream* out)
{
    return impl_->go(mode, data, length, out, crlf_);
}

bool MimeBase64Encoder::encode(std::istream* in, std::ostream* out, int lineLength, const std::string& title)
{
    if (!out)
        return false;
    if (!title.empty()) {
        *out << kUriTitle;
        if (lineLength > 0)
            *out << "\r\n";
    }
    if (!in || !in->good())
        return true;
    // Lines are made of whole groups of four, so the length is rounded down: 10 gives 2 groups, or
    // 8 characters. Lengths of 1 to 3 still get one group.
    int perLine = lineLength / 4;
    if (lineLength > 0 && perLine < 1)
        perLine = 1;
    int groups = 0;
    do {
        // Zeroed for each group because a short read at the end leaves bytes unset, and their bits
        // go into the digits below.
        unsigned char b[3] = {0, 0, 0};
        in->read(reinterpret_cast<char*>(b), 3);
        int n = int(in->gcount());
        if (n > 0) {
            char group[4] = {kAlphabet[b[0] >> 2], kAlphabet[((b[0] & 3) << 4) | (b[1] >> 4)],
                             kAlphabet[((b[1] & 15) << 2) | (b[2] >> 6)], kAlphabet[b[2] & 63]};
            // One byte read gives two digits and "==", two bytes give three digits and "=".
            if (n < 3)
                group[3] = '=';
            if (n < 2)
                group[2] = '=';
            for (char c : group) {
                out->put(c);
                if (!*out)
                    return false;
            }
            ++groups;
        }
        // The end of the input also closes a line, even with no wrapping. When the last full line
        // has just been closed, groups is 0 and no second break follows.
        if ((lineLength > 0 && groups == perLine) || in->eof()) {
            if (groups > 0) {
                *out << "\r\n";
                if (!*out)
                    return false;
            }
            groups = 0;
        }
    } while (in->good());
    return true;
}

} // namespace xml
