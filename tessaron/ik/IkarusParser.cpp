// The Ikarus file: byte order from the header, the header's names and metrics, and each character's
// contours read as points whose coordinate signs carry the point types.
#include "tessaron/ik/IkarusParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Stem.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/ik/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace ik {

namespace {

// Records may point anywhere, so a small file can name the same points over and over. A real font
// reads each of its words about once; this many reads per word of the file is taken as damage.
constexpr int64_t ReadsPerWord = 8;
// A flat allowance on top of the share by length, so small files are not cut short: 20000 bytes
// allow 8 * 10000 + 65536 = 145536 reads.
constexpr int64_t SpareReads = int64_t(1) << 16;

} // namespace

// Reads one word in the file's byte order. Failure and end of file both give 0, so a caller cannot
// tell them from a stored zero; a spent budget is remembered in exhausted_, which the loops in go
// test.
uint16_t IkarusParser::r()
{
    // Reads past the end count too: a contour of 32767 points beyond the end is as much work.
    if (budget_ > 0) {
        --budget_;
    } else {
        exhausted_ = true;
        return 0;
    }
    if (!stream || !stream->good())
        return 0;
    unsigned char b[2];
    if (!stream->read(reinterpret_cast<char*>(b), 2))
        return 0;
    return swap ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
}

int16_t IkarusParser::scaled(int16_t v) const
{
    // Rounds halves away from zero and depends on scale, which go sets from the header before the
    // first call.
    const double x = v * scale;
    const double rounded = x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    return static_cast<int16_t>(static_cast<int32_t>(rounded));
}

int16_t IkarusParser::rs() { return scaled(signedWord()); }

bool IkarusParser::seek(int64_t offset)
{
    if (!stream)
        return false;
    // An earlier read past the end leaves error flags that would block this seek. For a negative
    // offset the fail flag is set on purpose, so later reads give 0 instead of data from the old
    // position.
    stream->clear();
    if (offset < 0) {
        stream->setstate(std::ios::failbit);
        return false;
    }
    stream->seekg(std::streamoff(offset));
    return stream->good();
}

std::string IkarusParser::getFontName()
{
    if (!stream)
        return {};
    // These reads just move six bytes forward. With the 12 ignored next, a stream at the file's
    // start has the name in bytes 18 to 97. Trailing blanks are cut, and a name of blanks alone
    // becomes empty.
    for (int i = 0; i < 3; ++i)
        r();
    char bytes[80] = {};
    stream->ignore(12);
    stream->read(bytes, sizeof bytes);
    std::string name(bytes, size_t(stream->gcount()));
    const size_t end = name.find_last_not_of(' ');
    name.erase(end == std::string::npos ? 0 : end + 1);
    return name;
}

bool IkarusParser::go(ts::Options::IkarusImport&)
{
    if (!font)
        throw Exception(Exception::NoFont);
    if (!stream || !style)
        return false;
    stream->clear();
    stream->seekg(0, std::ios::end);
    const int64_t length = stream->good() ? int64_t(stream->tellg()) : 0;
    // Must be set before the first read, since an empty budget makes r return 0.
    budget_ = ReadsPerWord * (length / 2) + SpareReads;
    exhausted_ = false;
    seek(0);

    swap = false;
    const std::string name = getFontName();
    seek(2);
    // The word is read low byte first, and a large value shows that the order is reversed: bytes
    // 00 37 (hex) give 14080, so from here on they are read as 55.
    swap = int16_t(r()) > 512;
    style->names.psn = name;
    seek(100);
    const int16_t day = signedWord();
    const int16_t month = signedWord();
    int year = signedWord();
    // Four-digit years are brought to the two-digit form, 1987 to 87, before the range test.
    if (year > 1899)
        year -= 1900;
    if (day > 32 || month > 12 || year < 0 || year > 1000)
        throw Exception(Exception::BadDate);
    for (int i = 0; i < 5; ++i)
        r();
    const int16_t count = signedWord();
    const int16_t ascender = signedWord();
    const int16_t units = signedWord();
    const int16_t xHeight = signedWord();
    const int16_t descender = signedWord();
    r();
    const int16_t stem = signedWord();
    const int16_t italic = signedWord();
    for (int i = 0; i < 6; ++i)
        r();
    if (count < 0)
        return false;
    // Without units the coordinates are taken as thousandths of the em.
    scale = units != 0 ? 1000.0 / units : 1.0;
    style->metrics.upm = units != 0 ? units * scale : 1000.0;
    style->metrics.ascender = ascender * scale;
    style->metrics.xHeight = scaled(xHeight);
    style->metrics.descender = -scaled(descender);
    style->metrics.italicAngle = italic / 10.0;
    ts::Stem s;
    s.value = scaled(stem);
    font->hinting.stemsH.push_back(s);
    font->hinting.stemsV.push_back(s);

    // The whole index is read before any character, because loading a character moves the stream
    // elsewhere.
    characterIndex.clear();
    characterIndex.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        CharacterIndexRecord c;
        c.number = r();
        c.block = signedWord();
        c.word = signedWord();
        characterIndex.push_back(c);
    }

    font->layout.setParentStyle(style);
    for (const CharacterIndexRecord& c : characterIndex) {
        // Stopping here leaves the glyphs added so far in the font.
        if (exhausted_)
            return false;
        points.clear();
        // Blocks of 4096 bytes and words of two bytes both count from 1, so block 2, word 3 is
        // byte 4096 + 4 = 4100.
        const int64_t at = (int64_t(c.block) - 1) * 4096 + (int64_t(c.word) - 1) * 2;
        seek(at & ~int64_t(1));
        for (int i = 0; i < 7; ++i)
            r();
        const int16_t pointCount = signedWord();
        if (pointCount < 0)
            return false;
        points.reserve(size_t(pointCount));
        const int16_t advance = rs();
        // The origins stay unscaled, unlike the advance, because they are added to raw coordinates
        // that convert scales later.
        const int16_t xOrigin = signedWord();
        for (int i = 0; i < 4; ++i)
            r();
        const int16_t yOrigin = signedWord();
        for (int i = 0; i < 3; ++i)
            r();
        const int16_t indexLength = signedWord();
        if (indexLength <= -4)
            return false;
        // The length covers two words besides the records of six words, so 14 means two contours.
        // Below 8 there are none.
        std::vector<ContourIndexRecord> contours(indexLength >= 8 ? size_t((indexLength - 2) / 6) : 0);
        for (ContourIndexRecord& k : contours) {
            k.block = signedWord();
            k.word = signedWord();
            for (int16_t& v : k.reserved)
                v = signedWord();
            k.count = signedWord();
        }
        // Where the stream stands after the index; counted, as a failed read leaves no position.
        const int64_t p = (at & ~int64_t(1)) + 2 * (19 + 6 * int64_t(contours.size()));
        for (const ContourIndexRecord& k : contours) {
            if (exhausted_)
                break;
            // This position is relative to p, with the block counted from 0 and the word from 1:
            // block 0, word 1 is p itself.
            seek(p - 2 + 4096 * int64_t(k.block) + 2 * int64_t(k.word));
            const size_t first = points.size();
            for (int n = 0; n < k.count && !exhausted_; ++n) {
                const int16_t m = signedWord();
                const int16_t q = signedWord();
                IkPoint pt;
                // Magnitudes are stored one too high, so that even a coordinate of 0 can carry a
                // sign. A word of -101 with an origin of 20 gives 100 + 20 = 120.
                pt.x = std::abs(int(m)) - 1 + xOrigin;
                pt.y = std::abs(int(q)) - 1 + yOrigin;
                pt.type = m >= 0 ? (q >= 0 ? IkPoint::Curve : IkPoint::Tangent)
                                 : (q >= 0 ? IkPoint::Start : IkPoint::Corner);
                points.push_back(pt);
            }
            // The first point also takes the last one's type bits, so the start knows how the
            // contour arrives at it. The Start bit stays set.
            if (points.size() > first)
                points[first].type = int16_t(points[first].type | points.back().type);
        }
        if (exhausted_)
            return false;

        auto glyph = std::make_unique<ts::Glyph>();
        char glyphName[16];
        // Numbers are padded to three digits: 7 becomes ik007.
        std::snprintf(glyphName, sizeof glyphName, "ik%.03u", unsigned(c.number));
        glyph->setName(glyphName);
        glyph->advanceWidth = std::max<int16_t>(0, advance);
        ts::TessaronData* data = glyph->tsDataCreate();
        ts::Shape shape;
        // A character without contours gets no shape but is still added with its name and advance.
        if (convert(shape) > 0)
            data->addShape(shape);
        font->addGlyph(glyph.release());
    }
    points.clear();
    return true;
}

} // namespace ik
