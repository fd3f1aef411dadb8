// Unicode transformation routines: validation, surrogates, out-of-range values and full targets.
#include "tessaron/support/Utf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Result of one conversion. The count consumed tells how far the source pointer moved, which shows
// whether a failed call stopped in front of the bad sequence.
struct Out8 { ConversionResult r; std::vector<UTF32> out; size_t consumed; };

// Hides the pointer interface of the converter, which moves both the source and the target pointer
// forward as it works. A small room provokes a full target.
Out8 utf8to32(std::vector<UTF8> in, size_t room = 16, ConversionFlags f = strictConversion)
{
    std::vector<UTF32> out(room);
    const UTF8* s = in.data();
    UTF32* t = out.data();
    ConversionResult r = ConvertUTF8toUTF32(&s, in.data() + in.size(), &t, out.data() + out.size(), f);
    // The vector starts out full of zeros, so it is cut to what was written before a comparison.
    out.resize(static_cast<size_t>(t - out.data()));
    // The source pointer refers to the local copy in, so the distance has to be taken before
    // returning.
    return {r, out, static_cast<size_t>(s - in.data())};
}

std::pair<ConversionResult, std::vector<UTF8>> utf32to8(std::vector<UTF32> in, ConversionFlags f, size_t room = 16)
{
    std::vector<UTF8> out(room);
    const UTF32* s = in.data();
    UTF8* t = out.data();
    ConversionResult r = ConvertUTF32toUTF8(&s, in.data() + in.size(), &t, out.data() + out.size(), f);
    out.resize(static_cast<size_t>(t - out.data()));
    return {r, out};
}

} // namespace

TEST(Utf, Utf8ToUtf32Validation)
{
    // C0 80 is an overlong form of zero; it is refused and the source pointer stays in front of
    // it.
    Out8 r = utf8to32({0xC0, 0x80});
    EXPECT_EQ(r.r, sourceIllegal);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.consumed, 0u);

    // E2 announces three bytes and two are there, so this is a cut-off source and not an illegal
    // one. The pointer stops at E2, from where a caller can go on once more bytes have arrived.
    r = utf8to32({0x41, 0xE2, 0x82});
    EXPECT_EQ(r.r, sourceExhausted);
    EXPECT_EQ(r.out, std::vector<UTF32>{0x41});
    EXPECT_EQ(r.consumed, 1u);

    r = utf8to32({0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9});
    EXPECT_EQ(r.r, conversionOK);
    EXPECT_EQ(r.out, (std::vector<UTF32>{0x1F600, 0xE9}));

    // Surrogates in UTF-8 are illegal sequences in either mode.
    EXPECT_EQ(utf8to32({0xED, 0xA0, 0x80}, 16, lenientConversion).r, sourceIllegal);
    // These bytes would decode to 0x110000, one above the last code point; F8 would begin a
    // five-byte form.
    EXPECT_EQ(utf8to32({0xF4, 0x90, 0x80, 0x80}).r, sourceIllegal);
    EXPECT_EQ(utf8to32({0xF8, 0x88, 0x80, 0x80, 0x80}).r, sourceIllegal);

    // The letter fills the only place, and the sequence that no longer fits is not consumed.
    r = utf8to32({0x41, 0xC3, 0xA9}, 1);
    EXPECT_EQ(r.r, targetExhausted);
    EXPECT_EQ(r.consumed, 1u);
}

TEST(Utf, Utf32ToUtf8Surrogates)
{
    auto r = utf32to8({0xD800}, strictConversion);
    EXPECT_EQ(r.first, sourceIllegal);
    EXPECT_TRUE(r.second.empty());
    // Lenient mode writes the surrogate as a three-byte sequence, which the opposite direction
    // refuses in either mode.
    r = utf32to8({0xD800}, lenientConversion);
    EXPECT_EQ(r.first, conversionOK);
    EXPECT_EQ(r.second, (std::vector<UTF8>{0xED, 0xA0, 0x80}));
    // A value beyond 0x10FFFF is written as the replacement character EF BF BD and the conversion
    // goes on to the letter, yet the result still reports sourceIllegal.
    for (ConversionFlags f : {strictConversion, lenientConversion}) {
        r = utf32to8({0x110000, 0x41}, f);
        EXPECT_EQ(r.first, sourceIllegal);
        EXPECT_EQ(r.second, (std::vector<UTF8>{0xEF, 0xBF, 0xBD, 0x41}));
    }
    // One of the three bytes goes to the letter. The next character needs four, so nothing of it
    // is written.
    r = utf32to8({0x41, 0x1F600}, strictConversion, 3);
    EXPECT_EQ(r.first, targetExhausted);
    EXPECT_EQ(r.second, std::vector<UTF8>{0x41});
}

TEST(Utf, Utf16RoundTrip)
{
    std::vector<UTF32> in = {0x41, 0xE9, 0x1F600, 0x10FFFF};
    std::vector<UTF16> mid(8);
    const UTF32* s = in.data();
    UTF16* t = mid.data();
    ASSERT_EQ(ConvertUTF32toUTF16(&s, in.data() + in.size(), &t, mid.data() + mid.size(), strictConversion),
              conversionOK);
    // The later conversions take mid.size() as the end of their source, so unused zeros must go
    // first.
    mid.resize(static_cast<size_t>(t - mid.data()));
    ASSERT_EQ(mid.size(), 6u);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(mid[2], 0xD83D);
    EXPECT_EQ(mid[3], 0xDE00);

    std::vector<UTF8> bytes(32);
    const UTF16* s16 = mid.data();
    UTF8* t8 = bytes.data();
    ASSERT_EQ(ConvertUTF16toUTF8(&s16, mid.data() + mid.size(), &t8, bytes.data() + bytes.size(), strictConversion),
              conversionOK);
    bytes.resize(static_cast<size_t>(t8 - bytes.data()));
    EXPECT_EQ(bytes.size(), 1u + 2 + 4 + 4);

    std::vector<UTF16> back(8);
    const UTF8* s8 = bytes.data();
    UTF16* tb = back.data();
    ASSERT_EQ(ConvertUTF8toUTF16(&s8, bytes.data() + bytes.size(), &tb, back.data() + back.size(), strictConversion),
              conversionOK);
    back.resize(static_cast<size_t>(tb - back.data()));
    EXPECT_EQ(back, mid);

    std::vector<UTF32> again(8);
    // The conversion to UTF-8 left this pointer at the end, so it has to go back to the start.
    s16 = mid.data();
    UTF32* t32 = again.data();
    ASSERT_EQ(ConvertUTF16toUTF32(&s16, mid.data() + mid.size(), &t32, again.data() + again.size(), strictConversion),
              conversionOK);
    again.resize(static_cast<size_t>(t32 - again.data()));
    EXPECT_EQ(again, in);
}

TEST(Utf, Utf16Surrogates)
{
    std::vector<UTF16> lone = {0x41, 0xDC00};
    std::vector<UTF32> out(4);
    const UTF16* s = lone.data();
    UTF32* t = out.data();
    EXPECT_EQ(ConvertUTF16toUTF32(&s, lone.data() + 2, &t, out.data() + 4, strictConversion), sourceIllegal);
    // Strict mode stops in front of the lone low surrogate; lenient mode below copies it through.
    EXPECT_EQ(s, lone.data() + 1);
    s = lone.data();
    t = out.data();
    EXPECT_EQ(ConvertUTF16toUTF32(&s, lone.data() + 2, &t, out.data() + 4, lenientConversion), conversionOK);
    EXPECT_EQ(out[1], 0xDC00u);

    // The second half of the pair could still follow, so even lenient mode reports a cut-off
    // source and leaves the pointer in place.
    std::vector<UTF16> high = {0xD83D};
    s = high.data();
    t = out.data();
    EXPECT_EQ(ConvertUTF16toUTF32(&s, high.data() + 1, &t, out.data() + 4, lenientConversion), sourceExhausted);
    EXPECT_EQ(s, high.data());

    std::vector<UTF32> sur = {0xDFFF, 0x110000};
    std::vector<UTF16> o16(4);
    const UTF32* s32 = sur.data();
    UTF16* t16 = o16.data();
    EXPECT_EQ(ConvertUTF32toUTF16(&s32, sur.data() + 1, &t16, o16.data() + 4, strictConversion), sourceIllegal);
    // Lenient mode replaces both the surrogate and the value out of range with 0xFFFD and reports
    // success, unlike the conversion to UTF-8 above.
    s32 = sur.data();
    t16 = o16.data();
    EXPECT_EQ(ConvertUTF32toUTF16(&s32, sur.data() + 2, &t16, o16.data() + 4, lenientConversion), conversionOK);
    EXPECT_EQ(t16 - o16.data(), 2);
    EXPECT_EQ(o16[0], 0xFFFD);
    EXPECT_EQ(o16[1], 0xFFFD);
}

TEST(Utf, LegalSequences)
{
    // Only the sequence at the start counts: 0x41 is complete in one byte, so the FF behind it
    // does not matter.
    const UTF8 a[] = {0x41, 0xFF};
    EXPECT_TRUE(isLegalUTF8Sequence(a, a + 2));
    // E9 announces three bytes but the range ends after one.
    const UTF8 e[] = {0xE9};
    EXPECT_FALSE(isLegalUTF8Sequence(e, e + 1));
    struct Case { std::vector<UTF8> bytes; bool legal; };
    // The rows sit on both sides of each limit: C2 80 is the lowest two-byte form, E0 A0 80 the
    // lowest of three bytes, ED 9F BF the last code before the surrogates, and F4 8F BF BF the
    // last code point.
    const Case cases[] = {
        {{0xC2, 0x80}, true}, {{0xC1, 0xBF}, false}, {{0xE0, 0x9F, 0x80}, false}, {{0xE0, 0xA0, 0x80}, true},
        {{0xED, 0x9F, 0xBF}, true}, {{0xED, 0xA0, 0x80}, false}, {{0xF0, 0x8F, 0x80, 0x80}, false},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true}, {{0xF5, 0x80, 0x80, 0x80}, false}, {{0xE2, 0x41, 0x80}, false},
        {{0x80}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(isLegalUTF8(c.bytes.data(), int(c.bytes.size()))), c.legal) << int(c.bytes[0]);
}
