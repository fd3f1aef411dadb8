// Time stamps: the request and its base64 body, the MIME decoder, and the exchange with a local
// service made with openssl.
#include "tessaron/signing/timestamp.h"

#include "tessaron/signing/HttpPost.h"
#include "tessaron/signing/sign_font.h"

#include "signing_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program; posix_spawn gets it so that the
// service inherits the test's environment.
extern char** environ;

using namespace dsig;
using namespace signing_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Only a null pointer ends the loop. An empty string is a line too, the one that separates headers
// from the body.
std::vector<std::string> lines(MIME_Encoder& e)
{
    std::vector<std::string> out;
    while (char const* l = e.MIME_EncodeLine()) out.push_back(l);
    return out;
}

std::vector<unsigned char> decodeLines(std::vector<std::string> const& text)
{
    std::string joined;
    for (auto const& l : text) joined += l + "\r\n";
    return mimeDecodeText(joined);
}

} // namespace

TEST(TimeStampRequest, LayoutAndBody)
{
    // 128 bytes give DER lengths above 127, which take the two-byte form 0x81 nn. The octet string
    // is 3 + 128 = 131 bytes, its wrapper 134, the inner sequence's content 11 + 134 = 145 (0x91),
    // the outer content 12 + 148 = 160 (0xA0), and the whole 163.
    Bytes value(128, 0x5A);
    TimeStampRequest request(value.data(), 128);
    MemoryStream der;
    // A null stream must report the same length as a real one, as the two calls here check.
    EXPECT_EQ(request.encode(nullptr), 163);
    EXPECT_EQ(request.encode(&der), 163);
    Bytes head = {0x30, 0x81, 0xA0, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01,
                  0x82, 0x37, 0x03, 0x02, 0x01, 0x30, 0x81, 0x91, 0x06, 0x09};
    EXPECT_EQ(Bytes(der.data, der.data + 20), head);

    TimeStamper stamper(value.data(), 128);
    MemoryStream body;
    stamper.gen_req(body);
    std::string text(reinterpret_cast<char*>(body.data), static_cast<size_t>(body.position));
    // 163 bytes make 55 base64 groups, so 220 characters: three lines of 72 and one of 4, with a
    // line break between lines but none after the last. The breaks therefore sit at 72, 146 and
    // 220.
    ASSERT_EQ(text.size(), 220u + 3 * 2);
    EXPECT_EQ(text.substr(72, 2), "\r\n");
    EXPECT_EQ(text.substr(146, 2), "\r\n");
    EXPECT_EQ(text.substr(220, 2), "\r\n");
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    Bytes back = mimeDecodeText(text);
    EXPECT_EQ(back, Bytes(der.data, der.data + 163));
}

TEST(MimeCodec, EncoderLines)
{
    {
        // One byte leaves two padding characters and two bytes leave one. With these last two
        // arguments the encoder gives body lines alone, without headers.
        MIME_Encoder e("a", 1, "", 3);
        EXPECT_EQ(lines(e), std::vector<std::string>{"YQ=="});
    }
    {
        MIME_Encoder e("ab", 2, "", 3);
        EXPECT_EQ(lines(e), std::vector<std::string>{"YWI="});
    }
    {
        // 54 bytes fill a line exactly (54 / 3 * 4 = 72), and no empty line may follow it.
        std::string bytes(54, 'x');
        MIME_Encoder e(bytes.data(), 54, "", 3);
        auto l = lines(e);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].size(), 72u);
    }
    {
        // A null name and a 0 bring out the headers, with "default" as the name, and the empty
        // line before the body.
        MIME_Encoder e("abc", 3, nullptr, 0);
        EXPECT_EQ(lines(e), (std::vector<std::string>{"Content-Type: image/png; charset=US-ASCII; name=default",
                                                      "Content-transfer-encoding: base64", "", "YWJj"}));
    }
}

TEST(MimeCodec, DecoderHeadersAndPadding)
{
    EXPECT_EQ(decodeLines({"YWJj", "ZGVm"}), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(decodeLines({"Content-Type: application/octet-stream; name=x", "Content-transfer-encoding: base64", "",
                           "YWJj", "ZGVm"}),
              (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    // Padding ends the data: the feed returns -1, yet the byte decoded from the padded group must
    // already be in `out`.
    MIME_Decoder d;
    EXPECT_EQ(d.MIME_DecodeFeed("YQ=="), -1);
    EXPECT_EQ(d.out, Bytes{'a'});
    EXPECT_TRUE(mimeDecodeText("not base64 at all!").empty());
}

TEST(MimeCodec, Tokens)
{
    char const* line = "Content-Type: image/png; charset=US-ASCII; name=x";
    TOKEN t;
    acquire_token(line, tokenName, &t);
    EXPECT_EQ(std::string(t.start, static_cast<size_t>(t.length)), "Content-Type");
    std::vector<std::string> words, values;
    // Both walks start from the name token, so each kind is collected from the same place
    // independently of the other.
    TOKEN w = t, v = t;
    for (;;) {
        acquire_token(line, tokenWord, &w);
        // A token of length zero marks the end of the line for either kind.
        if (!w.length) break;
        words.emplace_back(w.start, static_cast<size_t>(w.length));
    }
    for (;;) {
        acquire_token(line, tokenValue, &v);
        if (!v.length) break;
        values.emplace_back(v.start, static_cast<size_t>(v.length));
    }
    // "charset" and "name" count as words, while what follows their equals signs comes out only as
    // values.
    EXPECT_EQ(words, (std::vector<std::string>{"image/png", "charset", "name"}));
    EXPECT_EQ(values, (std::vector<std::string>{"US-ASCII", "x"}));
    EXPECT_TRUE(compare_token(&t, "content-type"));
    TOKEN part = t;
    // Shortened to 7 characters the token covers just "Content". Case is ignored in a comparison,
    // but a mere prefix of the other text is no match.
    part.length = 7;
    EXPECT_FALSE(compare_token(&part, "Content-Type"));
    EXPECT_TRUE(compare_token(&part, "CONTENT"));
}

namespace {

// Starts the local time-stamp service (over TLS when asked); its port, 0 when it did not start.
int startResponder(bool tls, pid_t& pid)
{
    if (!fixtures().ok) return 0;
    std::string portFile = fixtures().dir + (tls ? "/tls-port" : "/ts-port");
    std::string script = std::string(ORVANTA_TEST_DATA_DIR) + "/signing/ts_responder.py";
    std::string dir = fixtures().dir;
    // Without TLS the fifth entry is null and ends the list early; with TLS the last one does. The
    // strings are named locals because the pointers must stay valid until the spawn.
    char const* argv[] = {ORVANTA_PYTHON, script.c_str(), dir.c_str(), portFile.c_str(), tls ? "tls" : nullptr, nullptr};
    if (posix_spawn(&pid, ORVANTA_PYTHON, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    int port = 0;
    // Waits at most 100 * 50 ms = 5 s for the service to write its port. A file that is missing or
    // still empty leaves `port` at 0 and the loop goes on.
    for (int i = 0; i < 100 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(portFile);
        in >> port;
    }
    return port;
}

void stopResponder(pid_t& pid)
{
    // The test for a positive id matters, since kill with 0 would signal the test's own process
    // group. waitpid keeps the ended child from staying a zombie, and the reset makes a second
    // call harmless.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
}

// The local time-stamp service, started once for these tests.
class Responder : public testing::Test {
protected:
    // A failed start shows only as port 0, so tests that use the service check `port` first.
    static void SetUpTestSuite() { port = startResponder(false, pid); }
    static void TearDownTestSuite() { stopResponder(pid); }
    static std::string url(std::string const& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

    static pid_t pid;
    static int port;

    std::vector<char> plainSignature()
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<char> sig;
        // The last argument is the time-stamp URL; left empty, it gives a signature without a
        // stamp, the starting point for the stamping tests.
        EXPECT_EQ(sign_font(font, sig, fixtures().signerDer, fixtures().strongPvk, fixtures().password, algSHA256, 0,
                            "x", "", ""),
                  0);
        return sig;
    }
};

pid_t Responder::pid = 0;
int Responder::port = 0;

// The signature value of a signature's one signer.
Bytes encryptedDigest(Bytes const& signature)
{
    PKCS7_SignedData m;
    MemoryStream ms(signature.data(), static_cast<int>(signature.size()));
    BER_decoder d(&ms);
    d.init();
    EXPECT_TRUE(m.decode(d));
    auto* si = static_cast<PKCS7_EncodedSignerInfo*>(m.signerInfos[0].get());
    auto* raw = static_cast<ASN1_RawObject*>(si->encryptedDigest.get());
    // `raw` holds the whole DER element, so its header has to be skipped. A 128-byte value has the
    // 3-byte header 04 81 80 and 131 bytes in all; the 2048-bit test key gives 256 bytes behind a
    // 4-byte header, 260 in all.
    int head = raw->length > 131 ? 4 : 3;
    return Bytes(raw->data + head, raw->data + raw->length);
}

} // namespace

TEST_F(Responder, CounterSignatureIsVerifiedAndMerged)
{
    ASSERT_TRUE(fixtures().ok);
    ASSERT_NE(port, 0);
    std::vector<char> plain = plainSignature();
    for (std::string path : {"/", "/headers", "/redirect-same"}) {
        std::vector<unsigned char> stamped;
        // An assertion that ends the test, because the rest of the loop body decodes `stamped`.
        ASSERT_EQ(timestamp_pkcs7(plain.data(), static_cast<int>(plain.size()), stamped, url(path).c_str()),
                  TimestampStatus::Stamped)
            << path;
        // The service's answer verifies on its own against the test CA, over our signature value.
        std::string answer = fixtures().dir + "/ts-answer.der";
        // The service's certificate is limited to time stamping, which openssl's default mail
        // purpose would refuse, hence "-purpose any". "-binary" keeps the content free of line-end
        // conversion, so it can be compared byte for byte.
        EXPECT_EQ(run("openssl cms -verify -inform DER -in " + answer + " -CAfile " + fixtures().caPem +
                      " -purpose any -binary -out " + fixtures().dir + "/ts-content.bin"),
                  0);
        // What the service signs is the signature value itself, taken from the unstamped
        // signature.
        Bytes value = encryptedDigest(Bytes(plain.begin(), plain.end()));
        EXPECT_EQ(readFile(fixtures().dir + "/ts-content.bin"), value);

        PKCS7_SignedData m;
        MemoryStream ms(stamped.data(), static_cast<int>(stamped.size()));
        BER_decoder d(&ms);
        d.init();
        ASSERT_TRUE(m.decode(d));
        EXPECT_EQ(m.certificates.count(), 2); // ours and the service's
        auto* si = static_cast<PKCS7_EncodedSignerInfo*>(m.signerInfos[0].get());
        ASSERT_TRUE(si->unauthenticatedAttributes);
        // The counter-signature is the answer's signer info, byte for byte.
        PKCS7_SignedData a;
        // Read before the second stamping below, which asks the service again.
        Bytes answerBytes = readFile(answer);
        MemoryStream as(answerBytes.data(), static_cast<int>(answerBytes.size()));
        BER_decoder ad(&as);
        ad.init();
        ASSERT_TRUE(a.decode(ad));
        Bytes counter = encodeToBytes(*a.signerInfos[0]);
        Bytes unauth = encodeToBytes(*si->unauthenticatedAttributes);
        // A search rather than a comparison, because the attribute set wraps the signer info in
        // its own headers.
        EXPECT_NE(std::search(unauth.begin(), unauth.end(), counter.begin(), counter.end()), unauth.end());
        // The main signature still verifies.
        writeFile(fixtures().dir + "/stamped.der", stamped);
        std::string d2 = fixtures().dir + "/";
        // The script's two outputs go to openssl as signature and detached content. Joined by &&,
        // a failure of either command gives a status other than 0.
        EXPECT_EQ(run("/usr/bin/python3 " + std::string(ORVANTA_TEST_DATA_DIR) + "/signing/detach.py " + d2 +
                      "stamped.der " + d2 + "sd.der " + d2 + "sc.bin && openssl smime -verify -inform DER -in " + d2 +
                      "sd.der -content " + d2 + "sc.bin -CAfile " + fixtures().caPem +
                      " -purpose any -binary -out /dev/null"),
                  0);

        // Stamping again replaces the counter-signature and adds no certificate twice.
        std::vector<unsigned char> twice;
        ASSERT_EQ(timestamp_pkcs7(stamped.data(), static_cast<int>(stamped.size()), twice, url(path).c_str()),
                  TimestampStatus::Stamped);
        PKCS7_SignedData m2;
        MemoryStream ms2(twice.data(), static_cast<int>(twice.size()));
        BER_decoder d3(&ms2);
        d3.init();
        ASSERT_TRUE(m2.decode(d3));
        // A second copy of the service's certificate would make this 3.
        EXPECT_EQ(m2.certificates.count(), 2);
    }
}

TEST_F(Responder, FailedStampsAreReported)
{
    ASSERT_TRUE(fixtures().ok);
    ASSERT_NE(port, 0);
    std::vector<char> plain = plainSignature();
    struct Case {
        std::string url;
        TimestampStatus want;
    } const cases[] = {
        {url("/status500"), TimestampStatus::NoAnswer},
        {url("/redirect-https"), TimestampStatus::NoAnswer},
        {url("/garbage"), TimestampStatus::BadAnswer},
        {url("/wrong"), TimestampStatus::Unverified},
        {"http://127.0.0.1:1/", TimestampStatus::NoAnswer},
        {"ftp://127.0.0.1/", TimestampStatus::NoAnswer},
    };
    // The cases tell apart an exchange that brings no usable HTTP answer, an answer that cannot be
    // read as a time stamp, and one that is readable but does not match. `stamped` is new in each
    // round, so no earlier result can pass for this one.
    for (auto const& c : cases) {
        std::vector<unsigned char> stamped;
        EXPECT_EQ(timestamp_pkcs7(plain.data(), static_cast<int>(plain.size()), stamped, c.url.c_str()), c.want)
            << c.url;
        // Re-encoded without a counter-signature: the bytes given.
        EXPECT_EQ(stamped, Bytes(plain.begin(), plain.end())) << c.url;
    }
    // With no URL the output must stay as it was, unlike the failures above, which fill it with
    // the unstamped signature.
    std::vector<unsigned char> untouched = {1, 2};
    EXPECT_EQ(timestamp_pkcs7(plain.data(), static_cast<int>(plain.size()), untouched, ""), TimestampStatus::NoUrl);
    EXPECT_EQ(untouched, (Bytes{1, 2}));
    // The URL is good here, so the status can only come from the signature, cut to its first 10
    // bytes.
    EXPECT_EQ(timestamp_pkcs7(plain.data(), 10, untouched, url("/").c_str()), TimestampStatus::BadSignature);

    // The signer does not hand back an unstamped signature when a stamp was asked for.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> sig;
    // Unlike timestamp_pkcs7, which still hands back the plain bytes on failure, sign_font must
    // leave its output empty.
    EXPECT_EQ(sign_font(font, sig, fixtures().signerDer, fixtures().strongPvk, fixtures().password, algSHA256, 0, "x",
                        "", url("/status500")),
              signTimestampFailed);
    EXPECT_TRUE(sig.empty());
    EXPECT_EQ(sign_font(font, sig, fixtures().signerDer, fixtures().strongPvk, fixtures().password, algSHA256, 0, "x",
                        "", url("/")),
              0);
    // The stamp adds the counter-signature and the service's certificate.
    EXPECT_GT(sig.size(), plain.size());
}

namespace {

// A listening socket on 127.0.0.1 and its URL.
int listener(std::string& url)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the zeroed address, so the system picks a free one and tests cannot
    // collide on a fixed number.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) return -1;
    socklen_t len = sizeof a;
    // Reads back the chosen port, which the URL needs in host byte order.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    return s;
}

} // namespace

// A service that accepts and then says nothing, or says too much, is given up on.
TEST(HttpPost, TimeOutAndSizeLimit)
{
    std::string url;
    // Nothing ever calls accept on this socket. The kernel completes the connection from the
    // listen queue, so the client connects and sends, then waits for an answer until its 300 ms
    // run out.
    int silent = listener(url);
    ASSERT_GE(silent, 0);
    HttpLimits limits;
    limits.timeoutMs = 300;
    std::string answer, failure;
    EXPECT_FALSE(httpPost(url, "application/octet-stream", "x", answer, failure, limits));
    EXPECT_NE(failure.find("timed out"), std::string::npos) << failure;
    close(silent);

    int talkative = listener(url);
    ASSERT_GE(talkative, 0);
    std::thread talker([talkative] {
        int c = accept(talkative, nullptr, nullptr);
        char buf[4096];
        recv(c, buf, sizeof buf, 0);
        // Without a Content-Length the body lasts until the connection closes, so the size limit
        // has to be applied while reading.
        std::string head = "HTTP/1.1 200 OK\r\n\r\n";
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        std::string chunk(65536, 'A');
        // Offers 64 * 65536 = 4194304 bytes against a limit of 100000, which the second chunk
        // already passes. MSG_NOSIGNAL turns a send to a client that has hung up into an error,
        // where SIGPIPE would end the test program.
        for (int i = 0; i < 64; ++i)
            if (send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
        close(c);
    });
    // A longer time than before, so that the size limit and not the clock ends this exchange.
    limits.timeoutMs = 5000;
    limits.maxBody = 100000;
    EXPECT_FALSE(httpPost(url, "application/octet-stream", "x", answer, failure, limits));
    EXPECT_EQ(failure, "answer too large");
    // The thread uses the listening socket, so it is joined before the socket is closed.
    talker.join();
    close(talkative);
}

// HTTPS goes through OpenSSL with the peer checked against the trusted certificates (here the
// test CA, through OpenSSL's SSL_CERT_FILE) and against the URL's host.
TEST_F(Responder, HttpsServiceIsVerified)
{
    ASSERT_TRUE(fixtures().ok);
    pid_t tlsPid = 0;
    int tlsPort = startResponder(true, tlsPid);
    ASSERT_NE(tlsPort, 0);
    std::vector<char> plain = plainSignature();
    std::string byAddress = "https://127.0.0.1:" + std::to_string(tlsPort) + "/";
    std::string byName = "https://localhost:" + std::to_string(tlsPort) + "/";
    std::vector<unsigned char> stamped;
    // Without the variable the test CA is not among the trusted certificates, so the same address
    // that works below must fail here.
    unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(timestamp_pkcs7(plain.data(), static_cast<int>(plain.size()), stamped, byAddress.c_str()),
              TimestampStatus::NoAnswer);
    // The variable changes within one process, so the trusted certificates have to be loaded again
    // for a later exchange; keeping those of the first call would make the next check fail.
    setenv("SSL_CERT_FILE", fixtures().caPem.c_str(), 1);
    EXPECT_EQ(timestamp_pkcs7(plain.data(), static_cast<int>(plain.size()), stamped, byAddress.c_str()),
              TimestampStatus::Stamped);
    // The certificate names the address, not the name.
    EXPECT_EQ(timestamp_pkcs7(plain.data(), static_cast<int>(plain.size()), stamped, byName.c_str()),
              TimestampStatus::NoAnswer);
    // The environment belongs to the whole process, so the setting must not leak into later tests.
    unsetenv("SSL_CERT_FILE");
    stopResponder(tlsPid);
}

TEST(HttpPost, AnswerParsing)
{
    // A body beyond its Content-Length is cut, so "abcdef" with 3 gives "abc"; one that falls
    // short is a failure. Chunk sizes are hexadecimal: "30" promises 48 bytes and only 3 follow.
    // Headers without the closing empty line fail as well.
    struct Case {
        std::string data;
        bool ok;
        int status;
        std::string body;
    } const cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", true, 200, "abc"},
        {"HTTP/1.1 200 OK\r\n\r\nabcdef", true, 200, "abcdef"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", true, 200, "abcde"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n30\r\nabc", false, 200, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 200, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\nabc", false, 200, ""},
        {"HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", true, 302, ""},
        {"SMTP hello\r\n\r\n", false, 0, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", false, 0, ""},
    };
    for (auto const& c : cases) {
        int status = 0;
        std::string location, answer, failure;
        EXPECT_EQ(parseHttpAnswer(c.data, HttpLimits(), status, location, answer, failure), c.ok) << c.data;
        // For a failed parse only the presence of a failure text is checked; the status and body
        // listed in those cases are not compared.
        if (c.ok) {
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(answer, c.body);
        } else {
            EXPECT_FALSE(failure.empty());
        }
        if (c.status == 302) EXPECT_EQ(location, "/x");
    }
}
