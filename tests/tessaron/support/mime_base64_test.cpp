#include "tessaron/support/MimeBase64.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using xml::MimeBase64Decoder;
using xml::MimeBase64Encoder;

namespace {

std::string allBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += char(i);
    return s;
}

std::string encodeStream(const std::string& data, int lineLength, const std::string& title = "")
{
    std::istringstream in(data);
    std::ostringstream out;
    EXPECT_TRUE(MimeBase64Encoder::encode(&in, &out, lineLength, title));
    return out.str();
}

// Decodes `text`; gives the bytes, or "<false>" when the decoder refused.
std::string decode(int mode, const std::string& text)
{
    MimeBase64Decoder decoder;
    std::istringstream in(text);
    std::ostringstream out;
    if (!decoder.go(mode, &in, &out))
        return "<false>";
    return out.str();
}

std::string stripCr(std::string s)
{
    std::string r;
    for (char c : s)
        if (c != '\r')
            r += c;
    return r;
}

} // namespace

TEST(MimeBase64, EncodeGroupsAndPadding)
{
    EXPECT_EQ(encodeStream("abc", 0), "YWJj\r\n");
    EXPECT_EQ(encodeStream("ab", 0), "YWI=\r\n");
    EXPECT_EQ(encodeStream("a", 0), "YQ==\r\n");
    EXPECT_EQ(encodeStream("", 0), "");
    EXPECT_EQ(encodeStream("abc", 0, "x"), "data:image/png;base64,YWJj\r\n");
    EXPECT_EQ(encodeStream("abc", 40, "x"), "data:image/png;base64,\r\nYWJj\r\n");
}

TEST(MimeBase64, EncodeLineLayout)
{
    std::string text = encodeStream(allBytes(), 40);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    size_t total = 0;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        total += line.size();
        ++count;
        if (total < 344) { // 256 bytes give 344 characters
            EXPECT_EQ(line.size(), 40u) << "line " << count;
        }
    }
    EXPECT_EQ(total, 344u);
    EXPECT_EQ(count, 9);
    // Lengths below one group still give one group per line.
    EXPECT_EQ(encodeStream("abcdef", 3), "YWJj\r\nZGVm\r\n");
    EXPECT_EQ(encodeStream("abcdef", 10), "YWJjZGVm\r\n");
}

TEST(MimeBase64, EveryByteValueRoundTripsInEveryWrapping)
{
    const std::string data = allBytes() + allBytes().substr(0, 7);
    // bare Base64 lines, no header
    EXPECT_EQ(decode(0, stripCr(encodeStream(data, 40))), data);
    EXPECT_EQ(decode(0, stripCr(encodeStream(data, 76))), data);
    // MIME headers, then the body
    std::string mime = "Content-Type: image/png; charset=US-ASCII\nContent-transfer-encoding: base64\n\n" +
                       stripCr(encodeStream(data, 72));
    EXPECT_EQ(decode(0, mime), data);
    // a data URI, as the picture writers produce it (ending with CR LF)
    EXPECT_EQ(decode(1, encodeStream(data, 0, "data:image/png;base64,")), data);

    // The line encoder of go, with and without line ends.
    for (bool crlf : {false, true}) {
        MimeBase64Encoder encoder(crlf);
        std::ostringstream out;
        ASSERT_TRUE(encoder.go(1, data.data(), int(data.size()), &out));
        std::string uri = out.str();
        ASSERT_EQ(uri.rfind("data:image/png;base64,", 0), 0u);
        if (!crlf) {
            EXPECT_EQ(decode(1, uri), data);
        }
        std::ostringstream mimeOut;
        ASSERT_TRUE(encoder.go(0, data.data(), int(data.size()), &mimeOut));
        // The MIME title ends with CR LF; expat hands such text over with plain line feeds.
        EXPECT_EQ(decode(0, stripCr(mimeOut.str())), data) << "crlf " << crlf;
    }
}

TEST(MimeBase64, LineEncoderLinesAre72Characters)
{
    std::string data(200, 'x'); // 268 characters: three full lines and one of 52
    MimeBase64Encoder encoder(true);
    std::ostringstream out;
    ASSERT_TRUE(encoder.go(2, data.data(), int(data.size()), &out)); // mode 2 has no title
    std::string text = out.str();
    EXPECT_EQ(text.size(), 268u + 4 * 2);
    for (size_t line = 0; line < 3; ++line)
        EXPECT_EQ(text.substr(line * 74 + 72, 2), "\r\n");
    EXPECT_EQ(stripCr(text), stripCr(encodeStream(data, 72)));
}

TEST(MimeBase64, HeaderHandling)
{
    // quoted-printable is not decoded at all
    EXPECT_EQ(decode(0, "Content-Type: image/png\nContent-Transfer-Encoding: quoted-printable\n\nYWJj\n"), "<false>");
    // the field name and its value are compared in any letter case
    EXPECT_EQ(decode(0, "CONTENT-TRANSFER-ENCODING: BASE64\n\nYWJj\n"), "abc");
    // other headers, parameters continued on the next line, have no effect
    EXPECT_EQ(decode(0, "Content-Type: image/png;\n  name=\"a.png\"\nX-Other: 1\n\nYWJj\n"), "abc");
}

TEST(MimeBase64, GroupSplitOverLinesAndCarriageReturns)
{
    EXPECT_EQ(decode(0, "YW\nJj\n"), "abc");
    // before the body a line ending with CR is a header line, so nothing is decoded
    EXPECT_EQ(decode(0, "YWJj\r\n"), "<false>");
    // once the body has begun a CR only ends the decoding of its line
    EXPECT_EQ(decode(0, "YWJj\nZGVm\r\n"), "abcdef");
}

TEST(MimeBase64, BadCharactersEndTheirLine)
{
    // '=' and bytes outside the alphabet stop the line; the bytes decoded before stay
    EXPECT_EQ(decode(0, "YWJj*ZGVm\n"), "<false>"); // '*' makes the first line a header line
    EXPECT_EQ(decode(0, "YWJj\nZGVm!Z2hp\n"), "abcdef");
    EXPECT_EQ(decode(0, "YWJj\n!ZGVm\n"), "abc"); // a body line starting with punctuation is skipped
    EXPECT_EQ(decode(0, "!!!!\n"), "<false>");
    EXPECT_EQ(decode(0, ""), "<false>");
}

TEST(MimeBase64, DataUriForms)
{
    EXPECT_EQ(decode(1, "data:image/png;base64,YW Jj ZG Vm"), "abcdef");
    EXPECT_EQ(decode(1, "DATA:IMAGE/PNG;charset=US-ASCII;BASE64,YWJj"), "abc");
    EXPECT_EQ(decode(1, "  data:image/png;base64,YWJj\n"), "abc");
    EXPECT_EQ(decode(1, "data:image/png,YWJj"), "<false>");
    EXPECT_EQ(decode(1, "data:image/jpeg;base64,YWJj"), "<false>");
    EXPECT_EQ(decode(1, "data:image/png;base64"), "<false>");
    EXPECT_EQ(decode(1, "data:image/png;base64YWJj"), "<false>");
    EXPECT_EQ(decode(1, "data:image/png;base64,"), "<false>");
    // a second line that is not a data URI makes the whole decoding fail
    EXPECT_EQ(decode(1, "data:image/png;base64,YWJj\nZGVm\n"), "<false>");
}

TEST(MimeBase64, RefusesNullArguments)
{
    MimeBase64Decoder decoder;
    std::istringstream in("YWJj");
    std::ostringstream out;
    EXPECT_FALSE(decoder.go(0, nullptr, &out));
    EXPECT_FALSE(decoder.go(0, &in, nullptr));
    MimeBase64Encoder encoder(false);
    EXPECT_FALSE(encoder.go(0, nullptr, 3, &out));
    EXPECT_FALSE(encoder.go(0, "abc", 3, nullptr));
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(encoder.go(0, "abc", 3, &bad));
}

TEST(MimeBase64, TokenHelpers)
{
    xml::TOKEN t;
    EXPECT_TRUE(xml::acquire_token("  Content-Type: image/png; name=a.png", xml::ttFieldName, &t));
    EXPECT_EQ(std::string(t.ptr, size_t(t.length)), "Content-Type");
    EXPECT_TRUE(xml::acquire_token("  Content-Type: image/png; name=a.png", xml::ttValue, &t));
    EXPECT_EQ(std::string(t.ptr, size_t(t.length)), "image/png");
    EXPECT_TRUE(xml::acquire_token("  Content-Type: image/png; name=a.png", xml::ttParameterValue, &t));
    EXPECT_EQ(std::string(t.ptr, size_t(t.length)), "a.png");
    EXPECT_FALSE(xml::acquire_token("  Content-Type: image/png; name=a.png", xml::ttValue, &t));
    EXPECT_EQ(t.state, xml::ttEnd);
    EXPECT_EQ(t.length, 0);

    xml::TOKEN word;
    xml::acquire_token("base64", xml::ttFieldName, &word);
    EXPECT_TRUE(xml::compare_token(&word, "BASE64"));
    EXPECT_FALSE(xml::compare_token(&word, "base64x"));
    EXPECT_FALSE(xml::compare_token(&word, "base"));
    EXPECT_TRUE(xml::compare_token(&word, "base64;"));

    char name[] = "a.png\"rest";
    xml::fixname(name);
    EXPECT_STREQ(name, "a.png");
    EXPECT_EQ(xml::cvt_ascii('='), -2);
    EXPECT_EQ(xml::cvt_ascii('\r'), -1);
    EXPECT_EQ(xml::cvt_ascii('/'), 63);
    EXPECT_EQ(xml::new_decode_state("", 0), 0);
    EXPECT_EQ(xml::new_decode_state("YWJj  \t", 0), 1);
    EXPECT_EQ(xml::new_decode_state("YW Jj", 0), -2);
    EXPECT_EQ(xml::new_decode_state("YWJj\r", 0), -2);
}
