// Counter-signing a signature by an Authenticode time-stamp service, and the MIME base64 codecs.
#pragma once

#include "tessaron/signing/SignedData.h"

#include <string>
#include <vector>

namespace dsig {

// The request: the signature value to be stamped, borrowed.
class TimeStampRequest : private ASN1_Object {
public:
    unsigned char const* data = nullptr;
    int length = 0;
    bool reference = true;

    TimeStampRequest(void const* bytes, int len) : data(static_cast<unsigned char const*>(bytes)), length(len) {}
    int get_type() const override { return fourcc(' ', 'T', 'S', 'R'); }
    int encode(OutputStream* out) override;
};

class MIME_Encoder {
public:
    MIME_Encoder(char const* data, int length, char const* name, int startState = 0);
    // The next line, valid until the next call; null when nothing is left.
    char const* MIME_EncodeLine();

private:
    unsigned char const* data;
    int position = 0;
    int length;
    std::string line;
    std::string name;
    int state;
    uint32_t acc = 0;
    int acc_bits = 0;
};

enum TOKENTYPE { tokenName = 3, tokenWord = 4, tokenValue = 5 };

struct TOKEN {
    char const* start = nullptr;
    int length = 0;
    int pos = 0;
    int state = 0;
};

struct BASE64_PARAMS {
    uint64_t acc = 0;
    int acc_bits = 0;
};

int new_decode_state(char const* line, int state);
void acquire_token(char const* line, TOKENTYPE kind, TOKEN* token);
bool compare_token(TOKEN const* token, char const* keyword);

class MIME_Decoder {
public:
    // One line without its line break: 0 to go on, -1 when the data cannot continue.
    int MIME_DecodeFeed(char const* line);

    std::vector<unsigned char> out;

private:
    int base64_decode(char const* line, BASE64_PARAMS* params);
    void put_char(char c) { out.push_back(static_cast<unsigned char>(c)); }

    int mode = 0;
    TOKEN token;
    int not_base64 = 0;
    BASE64_PARAMS params;
    int in_type = 0;
};

// Decodes a whole answer text line by line.
std::vector<unsigned char> mimeDecodeText(std::string const& text);

class TimeStamper {
public:
    TimeStamper(void const* bytes, int len) : data(static_cast<unsigned char const*>(bytes)), length(len) {}
    int get_type() const { return fourcc(' ', 'T', 'S', 'R'); }

    void gen_req(MemoryStream& body);
    bool timestamp_data(char const* url);

    unsigned char const* data;
    int length;
    bool reference = true;
    std::string response;
    std::string failure;
};

enum class TimestampStatus {
    Stamped,      // the counter-signature was verified and merged
    NoUrl,
    BadSignature, // not a signed-data message with exactly one signer
    NoAnswer,     // the transfer failed
    BadAnswer,    // not base64, not signed data, or not exactly one signer
    Unverified,   // the answer's signature or imprint does not hold
    EncodeFailed,
};

// Has `signature` counter-signed through `url`. `stamped` receives the message re-encoded with the
// counter-signature when the status is Stamped, and re-encoded without it otherwise (empty for
// NoUrl, BadSignature and EncodeFailed).
TimestampStatus timestamp_pkcs7(void const* signature, int length, std::vector<unsigned char>& stamped, char const* url);

// Checks an answer against the value it stamps: its RSA signature over its attributes, its message
// digest over the content, and that content being exactly `value`.
bool verifyTimestampAnswer(std::vector<unsigned char> const& answer, unsigned char const* value, int valueLength);

} // namespace dsig
