// Unicode transformation routines: one character at a time, validated, bounded by both ends.
#include "tessaron/support/Utf.h"

namespace {

// Converts text between UTF-8, UTF-16 and UTF-32, one character per loop pass. The six Convert
// functions work on local copies of the two cursors and store both back whatever the result, so
// the caller learns how far each side got. A character that does not fit in the target is not
// consumed, so the caller can empty the target and call again from the returned source position.
// UTF-8 input goes through decodeUtf8, which relies on the tables and isLegalUTF8. UTF-8 output is
// measured by utf8Length and then written by writeUtf8, which checks no bounds itself.
constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxUtf16 = 0x10FFFF;
constexpr UTF32 kMaxLegalUtf32 = 0x10FFFF;
constexpr UTF32 kSurHighStart = 0xD800;
constexpr UTF32 kSurHighEnd = 0xDBFF;
constexpr UTF32 kSurLowStart = 0xDC00;
constexpr UTF32 kSurLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
// Subtracted from a code point above 0xFFFF before it is split, leaving a 20-bit value: ten bits
// for each surrogate.
constexpr UTF32 kHalfBase = 0x0010000;
constexpr UTF32 kHalfMask = 0x3FF;
// Used with kByteMark: (ch | 0x80) & 0xBF keeps the low six bits of ch, sets bit 7 and clears bit
// 6, which is the form of a continuation byte.
constexpr UTF32 kByteMask = 0xBF;
constexpr UTF32 kByteMark = 0x80;

// Gives the number of bytes writeUtf8 needs. For a value from 0x110000 up the 3 is the length of
// U+FFFD, so the caller must put U+FFFD in place of ch before writing.
int utf8Length(UTF32 ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < 0x10000)
        return 3;
    if (ch < 0x110000)
        return 4;
    return 3; // written as U+FFFD
}

// Writes ch as `bytes` UTF-8 bytes, last byte first, as the reference code does.
void writeUtf8(UTF8*& target, UTF32 ch, int bytes)
{
    // Starts one past the last byte and works backwards, because the low six bits of ch belong in
    // the last byte and each shift exposes the bits of the byte before. U+20AC with 3 bytes gives
    // AC, then 82, then 2 | E0 = E2, stored in order as E2 82 AC.
    target += bytes;
    switch (bytes) {
    case 4: *--target = static_cast<UTF8>((ch | kByteMark) & kByteMask); ch >>= 6; [[fallthrough]];
    case 3: *--target = static_cast<UTF8>((ch | kByteMark) & kByteMask); ch >>= 6; [[fallthrough]];
    case 2: *--target = static_cast<UTF8>((ch | kByteMark) & kByteMask); ch >>= 6; [[fallthrough]];
    case 1: *--target = static_cast<UTF8>(ch | firstByteMark[bytes]);
    }
    // The switch has brought target back to the first byte, so it is moved forward again to the
    // next free position.
    target += bytes;
}

} // namespace

extern "C" {

// Indexed by the first byte of a sequence, giving how many bytes follow it. Entries of 4 and 5
// lead to lengths that isLegalUTF8 refuses, and a stray continuation byte has 0 and is refused
// there as a first byte.
const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Indexed by the trailing byte count. Each entry is the sum that the marker bits of the lead and
// continuation bytes leave behind in decodeUtf8, so one subtraction removes them all: for two
// bytes, (C0 << 6) + 80 = 3080.
const UTF32 offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                  0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Indexed by the total length of the sequence, not by the trailing count; writeUtf8 ORs the entry
// into the first byte.
const UTF8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Checks one sequence of the given length. The length must be the one that trailingBytesForUTF8
// gives for the first byte, as the two are not compared here, and that many bytes must be
// readable.
Boolean isLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    UTF8 a;
    const UTF8* srcptr = source + length;
    // Falls through from the last byte to the first, so each length also gets the checks of the
    // shorter ones.
    switch (length) {
    case 4:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = (*--srcptr)) > 0xBF)
            return false;
        // Some first bytes narrow the range of the second. After E0 and F0 a low second byte would
        // encode a value that fits in fewer bytes, after ED a high one would give a surrogate (ED
        // A0 80 is D800), and after F4 a high one would pass 0x10FFFF.
        switch (*source) {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: if (a < 0x80) return false;
        }
        [[fallthrough]];
    case 1:
        // 80 to BF can only continue a sequence, and C0 and C1 could only start a two-byte form of
        // a value below 0x80.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    if (*source > 0xF4)
        return false;
    return true;
}

// Looks at the first character only; whatever follows it is not examined. An empty range gives
// false.
Boolean isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd)
{
    if (source >= sourceEnd)
        return false;
    int length = trailingBytesForUTF8[*source] + 1;
    // Has to come before isLegalUTF8, which reads all the bytes of the sequence without knowing
    // where the buffer ends.
    if (length > sourceEnd - source)
        return false;
    return isLegalUTF8(source, length);
}

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        UTF32 ch = *source++;
        if (ch <= kMaxBmp) {
            // Surrogates have meaning only as UTF-16 pairs, so one standing as a UTF-32 value is
            // illegal: strict mode stops with source back on it, lenient mode writes U+FFFD.
            if (ch >= kSurHighStart && ch <= kSurLowEnd) {
                if (flags == strictConversion) {
                    --source;
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<UTF16>(kReplacementChar);
            } else {
                *target++ = static_cast<UTF16>(ch);
            }
        } else if (ch > kMaxLegalUtf32) {
            if (flags == strictConversion)
                result = sourceIllegal;
            else
                *target++ = static_cast<UTF16>(kReplacementChar);
        } else {
            // The check at the top of the loop promised one free unit, but a pair needs two.
            // Testing before either is written keeps half a pair out of the target.
            if (target + 1 >= targetEnd) {
                --source;
                result = targetExhausted;
                break;
            }
            // For U+1F600 this leaves F600: the upper ten bits 3D give D83D and the lower ten bits
            // 200 give DE00.
            ch -= kHalfBase;
            *target++ = static_cast<UTF16>((ch >> kHalfShift) + kSurHighStart);
            *target++ = static_cast<UTF16>((ch & kHalfMask) + kSurLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        // One or two units may be consumed before the room in the target is checked, so the start
        // is kept for stepping back over the whole character.
        const UTF16* oldSource = source;
        UTF32 ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd) {
            if (source < sourceEnd) {
                // The next unit is only peeked at. If it is not a low surrogate it stays unread
                // and is handled as a character of its own in the next pass.
                UTF32 ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
                    // Reverses the split: D83D DE00 gives (3D << 10) + 200 + 10000 = 1F600.
                    ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
                    ++source;
                } else if (flags == strictConversion) {
                    --source;
                    result = sourceIllegal;
                    break;
                }
            } else {
                // A high surrogate at the very end: the caller may have more input.
                --source;
                result = sourceExhausted;
                break;
            }
        } else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
            --source;
            result = sourceIllegal;
            break;
        }
        // In lenient mode an unpaired surrogate also arrives here and is copied through unchanged,
        // not replaced by U+FFFD.
        if (target >= targetEnd) {
            source = oldSource;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* oldSource = source;
        UTF32 ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd) {
            if (source < sourceEnd) {
                UTF32 ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
                    ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
                    ++source;
                } else if (flags == strictConversion) {
                    --source;
                    result = sourceIllegal;
                    break;
                }
            } else {
                --source;
                // Reported under either flag. Source stays on the high surrogate, so the caller
                // can put it in front of the next block of input.
                result = sourceExhausted;
                break;
            }
        } else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
            --source;
            result = sourceIllegal;
            break;
        }
        // Measured after a pair has been joined, so a pair takes four bytes. A surrogate left
        // unpaired in lenient mode takes three, a form that isLegalUTF8 rejects on reading.
        int bytes = utf8Length(ch);
        if (bytes > targetEnd - target) {
            source = oldSource;
            result = targetExhausted;
            break;
        }
        writeUtf8(target, ch, bytes);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 ch = *source++;
        if (flags == strictConversion && ch >= kSurHighStart && ch <= kSurLowEnd) {
            --source;
            result = sourceIllegal;
            break;
        }
        // Must precede the replacement below or follow it with equal effect: values above the
        // limit are measured as 3 bytes, just what U+FFFD takes.
        int bytes = utf8Length(ch);
        // Under either flag such a value becomes U+FFFD and the loop goes on, so here
        // sourceIllegal does not mean that source stopped at the value.
        if (ch > kMaxLegalUtf32) {
            ch = kReplacementChar;
            result = sourceIllegal;
        }
        if (bytes > targetEnd - target) {
            --source;
            result = targetExhausted;
            break;
        }
        writeUtf8(target, ch, bytes);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// One UTF-8 sequence at source: its code point and its trailing byte count, source moved past it;
// nothing moves when the sequence is cut short or illegal.
static ConversionResult decodeUtf8(const UTF8*& source, const UTF8* sourceEnd, unsigned short& extra, UTF32& ch)
{
    // Reads a byte at once, so the caller must make sure that source is before sourceEnd.
    extra = static_cast<unsigned short>(trailingBytesForUTF8[*source]);
    // The first byte counts too, hence >=: with extra 2 three bytes must remain. As this test
    // precedes the legality test, a sequence cut short counts as exhausted even if its bytes are
    // already illegal.
    if (extra >= sourceEnd - source)
        return sourceExhausted;
    if (!isLegalUTF8(source, extra + 1))
        return sourceIllegal;
    ch = 0;
    // Adds whole bytes, marker bits included, and leaves their removal to the table. E2 82 AC runs
    // 3880, 3902, E4080, E412C; minus E2080 that is 20AC.
    for (int i = 0; i < extra; ++i) {
        ch += *source++;
        ch <<= 6;
    }
    ch += *source++;
    ch -= offsetsFromUTF8[extra];
    return conversionOK;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        unsigned short extra = 0;
        UTF32 ch = 0;
        ConversionResult const step = decodeUtf8(source, sourceEnd, extra, ch);
        // Malformed or truncated bytes end the conversion under either flag; lenient mode does not
        // skip them. Source still points at the first byte of the sequence.
        if (step != conversionOK) {
            result = step;
            break;
        }
        if (target >= targetEnd) {
            // decodeUtf8 has already moved past the sequence, so its first byte and the extra ones
            // are given back.
            source -= (extra + 1);
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxLegalUtf32) {
            if (ch >= kSurHighStart && ch <= kSurLowEnd) {
                if (flags == strictConversion) {
                    source -= (extra + 1);
                    result = sourceIllegal;
                    break;
                }
                *target++ = kReplacementChar;
            } else {
                *target++ = ch;
            }
        } else {
            result = sourceIllegal;
            *target++ = kReplacementChar;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        unsigned short extra = 0;
        UTF32 ch = 0;
        ConversionResult const step = decodeUtf8(source, sourceEnd, extra, ch);
        if (step != conversionOK) {
            result = step;
            break;
        }
        if (target >= targetEnd) {
            source -= (extra + 1);
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (ch >= kSurHighStart && ch <= kSurLowEnd) {
                if (flags == strictConversion) {
                    source -= (extra + 1);
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<UTF16>(kReplacementChar);
            } else {
                *target++ = static_cast<UTF16>(ch);
            }
        } else if (ch > kMaxUtf16) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                source -= (extra + 1);
                break;
            }
            *target++ = static_cast<UTF16>(kReplacementChar);
        } else {
            // A second free unit is needed for a pair. With only one left, all four bytes of the
            // sequence are given back and none of the pair is written.
            if (target + 1 >= targetEnd) {
                source -= (extra + 1);
                result = targetExhausted;
                break;
            }
            ch -= kHalfBase;
            *target++ = static_cast<UTF16>((ch >> kHalfShift) + kSurHighStart);
            *target++ = static_cast<UTF16>((ch & kHalfMask) + kSurLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // extern "C"
