// The Authenticode time-stamp exchange: the request, the MIME base64 bodies, and merging the
// verified answer into the signature as a counter-signature.
#include "tessaron/signing/timestamp.h"

#include "tessaron/signing/HttpPost.h"
#include "tessaron/signing/pkcs7_sign.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>

#include <cstring>

namespace dsig {

// Has a signature's encrypted digest counter-signed by a time-stamp service and stores the result
// in that signature. timestamp_pkcs7 drives the path: it decodes the message, extracts the
// digest's content, has TimeStamper encode and post it, turns the reply text back into bytes,
// checks them with verifyTimestampAnswer and only then merges certificates and signer info.
// Encoding into a null stream returns just the size, which gen_req uses for its buffer.
// MIME_Encoder and MIME_Decoder hold leftover bits between lines, so one object serves one body,
// line by line in order.
int TimeStampRequest::encode(OutputStream* out)
{
    ASN1_Sequence request;
    request.add(new ASN1_Oid("1.3.6.1.4.1.311.3.2.1"));
    auto* info = new ASN1_Sequence;
    info->add(new ASN1_Oid("1.2.840.113549.1.7.1"));
    // Tag 0 with form 5 is the explicit [0] wrapper that PKCS #7 puts around content, so the octet
    // string goes inside it and not straight into info.
    auto* wrap = new ASN1_Sequence(0, 5);
    wrap->add(new ASN1_Octet(data, length));
    info->add(wrap);
    request.add(info);
    return request.encode(out);
}

namespace {

char const alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Letters, digits and - . / \ _ ~ make up tokens.
bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == '\\' || c == '_' || c == '~';
}

bool endsLine(char c)
{
    // Without the cast, bytes above 127 would be negative where char is signed and would count as
    // line ends. The terminating zero counts too, which keeps scans inside the string.
    return static_cast<unsigned char>(c) < ' ';
}

char lowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

MIME_Encoder::MIME_Encoder(char const* bytes, int len, char const* n, int startState)
    : data(reinterpret_cast<unsigned char const*>(bytes)), length(len), name(n && *n ? n : "default"),
      state(startState)
{
    if (name.size() > 255) name.resize(255);
}

char const* MIME_Encoder::MIME_EncodeLine()
{
    // States 0 to 2 give the two headers and the blank line after them; from 3 on there is only
    // base64, so a startState of 3 skips the headers. The blank line is an empty string, not null,
    // so a caller's loop goes on.
    if (state == 0) {
        ++state;
        line = "Content-Type: image/png; charset=US-ASCII; name=" + name;
        return line.c_str();
    }
    if (state == 1) {
        ++state;
        line = "Content-transfer-encoding: base64";
        return line.c_str();
    }
    if (state == 2) {
        ++state;
        line.clear();
        return line.c_str();
    }
    if (position >= length && acc_bits == 0) return nullptr;
    line.clear();
    // Takes a byte in when fewer than 6 bits are held, otherwise puts a letter out. 72 letters are
    // exactly 54 bytes, so a full line leaves no bits over. At the end of the data zero bits
    // complete the last letter: the single byte 0x4D gives 19 (T), then its remaining bits 01
    // become 010000, 16 (Q).
    while (line.size() < 72) {
        if (acc_bits >= 6) {
            acc_bits -= 6;
            line += alphabet[(acc >> acc_bits) & 0x3F];
            acc &= (1u << acc_bits) - 1;
        } else if (position < length) {
            acc = acc << 8 | data[position++];
            acc_bits += 8;
        } else if (acc_bits > 0) {
            acc <<= 2;
            acc_bits += 2;
        } else {
            break;
        }
    }
    // Only the last line can be short, so its own length decides the padding: TQ becomes TQ==, and
    // 53 bytes give 71 letters and one =.
    if (position >= length && acc_bits == 0)
        while (line.size() % 4) line += '=';
    ++state;
    return line.c_str();
}

// Judges a line by its characters alone: 1 for a run of base64 letters or = with at most blanks
// after it, 0 for null or empty, -2 for anything else. A Content-Type header fails at its hyphen.
int new_decode_state(char const* line, int)
{
    if (!line || !*line) return 0;
    char const* p = line;
    while (*p && (base64Value(*p) >= 0 || *p == '=')) ++p;
    if (p == line) return -2;
    while (isBlank(*p)) ++p;
    return *p ? -2 : 1;
}

// Finds the next token of the wanted kind, passing over others, and keeps its place in token for
// the following call. In "Content-Type: image/png; name=x" the first token is the name, image/png
// and name are words and x is a value. At the end of the line length is 0 and state goes back to
// 0, so one more call would start the line again.
void acquire_token(char const* line, TOKENTYPE kind, TOKEN* token)
{
    int next = token->state;
    int pos = token->pos;
    if (next == 0) {
        next = tokenName;
        pos = 0;
    }
    for (;;) {
        bool firstPunct = true;
        while (!endsLine(line[pos]) && !isTokenChar(line[pos])) {
            char c = line[pos++];
            if (isBlank(c)) continue;
            if (firstPunct) {
                if (c == ';') next = tokenWord;
                if (c == '=') next = tokenValue;
                firstPunct = false;
            }
        }
        if (endsLine(line[pos])) {
            token->start = line + pos;
            token->length = 0;
            token->pos = pos;
            token->state = 0;
            return;
        }
        int start = pos;
        while (isTokenChar(line[pos])) ++pos;
        // What follows a word is taken for its value unless a ; touches the word; a ; or = met on
        // the way to the next token overrides this guess.
        int found = next;
        if (found == tokenName)
            next = tokenWord;
        else if (found == tokenWord)
            next = line[pos] == ';' ? tokenWord : tokenValue;
        else
            next = tokenWord;
        token->state = next;
        token->pos = pos;
        if (found == kind) {
            token->start = line + start;
            token->length = pos - start;
            return;
        }
    }
}

// Ignores case but needs equal lengths: base6 does not match base64, because the keyword goes on
// with a token character.
bool compare_token(TOKEN const* token, char const* keyword)
{
    if (!token || token->length <= 0) return false;
    for (int i = 0; i < token->length; ++i) {
        if (!keyword[i] || lowerChar(keyword[i]) != lowerChar(token->start[i])) return false;
    }
    return !isTokenChar(keyword[token->length]);
}

// Leftover bits stay in p, so a group of four letters may be split across lines. A = has no value
// and returns -1 like any foreign character, but the bytes before it are already out: TQ== stores
// 0x4D and stops at the first =.
int MIME_Decoder::base64_decode(char const* line, BASE64_PARAMS* p)
{
    for (char const* c = line; *c && *c != '\n' && *c != ' '; ++c) {
        int v = base64Value(*c);
        if (v < 0) return -1;
        p->acc = p->acc << 6 | static_cast<unsigned>(v);
        p->acc_bits += 6;
        if (p->acc_bits >= 8) {
            p->acc_bits -= 8;
            put_char(static_cast<char>((p->acc >> p->acc_bits) & 0xFF));
            p->acc &= (uint64_t(1) << p->acc_bits) - 1;
        }
    }
    return 0;
}

int MIME_Decoder::MIME_DecodeFeed(char const* line)
{
    if (mode == 0) {
        if (new_decode_state(line, 0) == 1) {
            mode = 1;
            if (not_base64) return 0;
        } else {
            token = TOKEN();
            acquire_token(line, tokenName, &token);
            TOKEN name = token;
            bool isEncoding = compare_token(&name, "Content-transfer-encoding");
            if (isEncoding) in_type = 0;
            // Once Content-Type was seen, further header lines are read as its continuation until
            // the transfer encoding or the data clears in_type.
            if (compare_token(&name, "Content-Type") || in_type) {
                do acquire_token(line, tokenWord, &token);
                while (token.length);
                in_type = 1;
            } else if (isEncoding) {
                not_base64 = 1;
                for (;;) {
                    acquire_token(line, tokenWord, &token);
                    if (!token.length) break;
                    if (compare_token(&token, "base64")) not_base64 = 0;
                }
            }
            return 0;
        }
    } else {
        auto first = static_cast<unsigned char>(line[0]);
        // The lowest base64 character is +, just above *. A line starting outside the range is
        // passed over between whole bytes, but ends the data when bits are still pending.
        if (first <= '*' || first > 127) return params.acc_bits ? -1 : 0;
    }
    in_type = 0;
    return base64_decode(line, &params);
}

// Runs of CR and LF count as one break, so blank lines never reach the decoder. A negative result,
// which padding also gives, ends the loop but keeps the bytes decoded so far.
std::vector<unsigned char> mimeDecodeText(std::string const& text)
{
    MIME_Decoder decoder;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        if (pos >= text.size()) break;
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // A zero byte inside the answer ends the text there.
        line.resize(std::strlen(line.c_str()));
        if (decoder.MIME_DecodeFeed(line.c_str()) < 0) break;
        if (end >= text.size()) break;
        pos = end;
    }
    // A member is not moved implicitly on return; without std::move the bytes would be copied.
    return std::move(decoder.out);
}

void TimeStamper::gen_req(MemoryStream& body)
{
    TimeStampRequest request(data, length);
    int size = request.encode(nullptr);
    MemoryStream der(size, 0);
    request.encode(&der);
    MIME_Encoder encoder(reinterpret_cast<char const*>(der.data), der.position, "", 3);
    bool first = true;
    while (char const* line = encoder.MIME_EncodeLine()) {
        if (!first) body.Write("\r\n", 2);
        body.Write(line, static_cast<int>(std::strlen(line)));
        first = false;
    }
}

bool TimeStamper::timestamp_data(char const* url)
{
    MemoryStream body;
    gen_req(body);
    std::string request(reinterpret_cast<char const*>(body.data), static_cast<size_t>(body.position));
    // A separate string, so that response changes only after a successful transfer.
    std::string answer;
    if (!httpPost(url, "application/octet-stream", request, answer, failure)) return false;
    response = std::move(answer);
    return true;
}

bool verifyTimestampAnswer(std::vector<unsigned char> const& answer, unsigned char const* value, int valueLength)
{
    // d2i_CMS_ContentInfo advances the pointer it is given, so it gets one of its own.
    unsigned char const* p = answer.data();
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(answer.size()));
    if (!cms) {
        ERR_clear_error();
        return false;
    }
    bool ok = false;
    // The stamp proves when our signature existed; the service's certificate chain is the
    // verifier's business, as with any Authenticode counter-signature.
    if (CMS_verify(cms, nullptr, nullptr, nullptr, nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1) {
        // The content pointer belongs to cms, so the comparison must come before the free. Without
        // the comparison a valid stamp over some other signature would pass.
        ASN1_OCTET_STRING** content = CMS_get0_content(cms);
        ok = content && *content && ASN1_STRING_length(*content) == valueLength &&
             std::memcmp(ASN1_STRING_get0_data(*content), value, static_cast<size_t>(valueLength)) == 0;
    }
    ERR_clear_error();
    CMS_ContentInfo_free(cms);
    return ok;
}

namespace {

// The casts are unchecked, so callers must test get_type first. A missing x509 on either side
// counts as different.
bool sameSerial(ObjectRef const& a, ObjectRef const& b)
{
    auto* ca = static_cast<PKCS7_certificate*>(a.get());
    auto* cb = static_cast<PKCS7_certificate*>(b.get());
    return ca->x509 && cb->x509 && ca->x509->serialNumber == cb->x509->serialNumber;
}

} // namespace

TimestampStatus timestamp_pkcs7(void const* signature, int length, std::vector<unsigned char>& stamped, char const* url)
{
    if (!url || !*url) return TimestampStatus::NoUrl;
    PKCS7_SignedData message;
    {
        MemoryDecoder reader(signature, length);
        if (!message.decode(reader.decoder) || message.signerInfos.count() != 1) return TimestampStatus::BadSignature;
    }
    auto* signer = static_cast<PKCS7_EncodedSignerInfo*>(message.signerInfos[0].get());
    auto* encrypted = static_cast<ASN1_RawObject*>(signer->encryptedDigest.get());
    std::vector<unsigned char> value;
    try {
        MemoryStream ms(encrypted->data, encrypted->length);
        int tag, form, len;
        // encryptedDigest includes its header, but the stamp covers the content alone. A 256-byte
        // RSA signature starts 04 82 01 00, so head is 4, len 256 and the raw length 260. The cast
        // selects the header-reading overload, since MemoryStream also converts to an output
        // stream.
        int head = ASN1_object(static_cast<InputStream*>(&ms), tag, form, len);
        if (len > 0 && len <= encrypted->length - head)
            value.assign(encrypted->data + head, encrypted->data + head + len);
    } catch (error const&) {
        return TimestampStatus::BadSignature;
    }

    // From here on a failure only sets status and still reaches the encoding below, so message
    // must stay unchanged until the answer is verified.
    TimestampStatus status = TimestampStatus::Stamped;
    TimeStamper stamper(value.data(), static_cast<int>(value.size()));
    if (!stamper.timestamp_data(url)) {
        status = TimestampStatus::NoAnswer;
    } else {
        std::vector<unsigned char> decoded = mimeDecodeText(stamper.response);
        PKCS7_SignedData answer;
        MemoryDecoder reader(decoded.data(), static_cast<int>(decoded.size()));
        bool read = false;
        try {
            read = !decoded.empty() && answer.decode(reader.decoder) && answer.signerInfos.count() == 1;
        } catch (int) {
            read = false;
        }
        if (!read) {
            status = TimestampStatus::BadAnswer;
        } else if (!verifyTimestampAnswer(decoded, value.data(), static_cast<int>(value.size()))) {
            status = TimestampStatus::Unverified;
        } else {
            for (auto& c : answer.certificates) {
                if (c->get_type() != fourcc('P', '7', 'E', 'C')) continue;
                bool known = false;
                for (auto& mine : message.certificates)
                    if (mine->get_type() == fourcc('P', '7', 'E', 'C') && sameSerial(mine, c)) known = true;
                if (!known) message.certificates.append(c);
            }
            auto* attribute = new PKCS7_Attribute("1.2.840.113549.1.9.6");
            attribute->values.append(answer.signerInfos[0]);
            // [1] holds the unauthenticated attributes, which the signer's own signature does not
            // cover, so adding them leaves it valid. The assignment below replaces any such
            // attributes the message already had.
            auto* unauthenticated = new ASN1_Sequence(1, 5);
            unauthenticated->add(attribute);
            signer->unauthenticatedAttributes = ObjectRef(unauthenticated);
        }
    }
    try {
        stamped = encodeToBytes(message);
    } catch (error const&) {
        stamped.clear();
        return TimestampStatus::EncodeFailed;
    }
    return status;
}

} // namespace dsig
