// Base64 in the two wrappings that the XML formats use for binary data: MIME text and data URIs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace xml {

// 0: MIME text (optional header lines, then Base64 lines); 1: a data URI of a PNG image.
typedef int MimeMode;

// State of the header tokenizer: 0 once the line has ended, else the kind of token asked for.
enum TOKENTYPE { ttEnd = 0, ttFieldName = 3, ttValue = 4, ttParameterValue = 5 };

struct TOKEN {
    const char* ptr = nullptr; // start of the token inside the line
    int length = 0;
    int pos = 0; // where the next search begins
    TOKENTYPE state = ttEnd;
};

struct BASE64_PARAMS {
    unsigned bits = 0;
    int bitsNum = 0; // bits in `bits` not yet given out
};

bool acquire_token(const char* line, TOKENTYPE type, TOKEN* token);
bool compare_token(const TOKEN* token, const char* word);
bool mime_ispunct(char c);
void fixname(char* name);
int cvt_ascii(unsigned char c);
int new_decode_state(const char* line, int state);

class MimeBase64DecoderImpl {
public:
    MimeBase64DecoderImpl();

    bool go(MimeMode mode, std::istream* in, std::ostream* out);
    int decode_feed(const char* line);
    bool changeHRefDataTitle(std::string& line);
    int base64_decode(const char* text, BASE64_PARAMS* params);
    void put_char(char c);
    void init();
    void done();

private:
    int partState_ = 0; // 0 header lines, 1 body
    TOKEN token_;
    bool notBase64_ = false;
    BASE64_PARAMS params_;
    bool continuesContentType_ = false;
    std::vector<char> output_;
};

class MimeBase64Decoder {
public:
    MimeBase64Decoder();
    ~MimeBase64Decoder();
    MimeBase64Decoder(const MimeBase64Decoder&) = delete;
    MimeBase64Decoder& operator=(const MimeBase64Decoder&) = delete;

    // True when at least one byte was decoded and written to `out`.
    bool go(MimeMode mode, std::istream* in, std::ostream* out);

private:
    MimeBase64DecoderImpl* impl_;
};

class MimeBase64EncoderImpl {
public:
    bool go(MimeMode mode, const char* data, int length, std::ostream* out, bool crlf);
    const char* compose_title(MimeMode mode);
    // The next line of at most 72 characters; null when every byte has been given out.
    const char* encode_line();

private:
    const unsigned char* data_ = nullptr;
    int position_ = 0;
    int count_ = 0;
    std::string text_;
    int lineLength_ = 0;
    unsigned bits_ = 0;
    int bitsNum_ = 0;
};

class MimeBase64Encoder {
public:
    explicit MimeBase64Encoder(bool crlf);
    ~MimeBase64Encoder();
    MimeBase64Encoder(const MimeBase64Encoder&) = delete;
    MimeBase64Encoder& operator=(const MimeBase64Encoder&) = delete;

    bool go(MimeMode mode, const char* data, int length, std::ostream* out);

    // Lines of `lineLength` characters (rounded down to whole groups; 0 or less: one line), each
    // ended by CR LF; a non-empty `title` puts the data-URI prefix first.
    static bool encode(std::istream* in, std::ostream* out, int lineLength, const std::string& title);

private:
    MimeBase64EncoderImpl* impl_;
    bool crlf_;
};

} // namespace xml
