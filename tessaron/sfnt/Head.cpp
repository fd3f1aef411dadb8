// The head table.
#include "tessaron/sfnt/Head.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
int64_t const kMacEpochDelta = 2082844800LL;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the end. 1970-01-01 becomes year
    // 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down.
    int64_t const era = (y >= 0 ? y : y - 399) / 400;
    unsigned const yoe = static_cast<unsigned>(y - era * 400);
    unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

} // namespace

tHead::tHead()
{
    init();
}

void tHead::init()
{
    version = 0x00010000;
    fontRevision = 0;
    checkSumAdjustment = 0;
    magicNumber = 0x5F0F3CF5;
    flags = 0;
    unitsPerEm = 2048;
    created = nowUtc();
    modified = created;
    xMin = yMin = xMax = yMax = 0;
    macStyle = 0;
    lowestRecPPEM = 6;
    fontDirectionHint = 2;
    indexToLocFormat = 0;
    glyphDataFormat = 0;
    state = StateInitialised;
}

std::tm tHead::nowUtc()
{
    std::time_t t = std::time(nullptr);
    std::tm r{};
    gmtime_r(&t, &r);
    return r;
}

bool tHead::fromMacTime(int64_t seconds, std::tm& out)
{
    // Keep the subtraction inside 64 bits for hostile values.
    if (seconds < INT64_MIN + kMacEpochDelta) return false;
    std::time_t t = static_cast<std::time_t>(seconds - kMacEpochDelta);
    std::tm r{};
    // On failure the caller's value stays untouched, which get relies on for the creation date.
    if (!gmtime_r(&t, &r)) return false;
    out = r;
    return true;
}

int64_t tHead::toMacTime(std::tm const& t)
{
    // Computed by hand rather than timegm so that fields out of their range normalise the same way
    // on every platform and no time zone is involved.
    int64_t y = int64_t(t.tm_year) + 1900;
    int64_t mon = t.tm_mon;
    y += mon / 12;
    mon %= 12;
    // The remainder of a negative month is negative: month -1 becomes 11 and the year drops by
    // one, giving December of the year before.
    if (mon < 0) {
        mon += 12;
        --y;
    }
    // Counting from the first of the month lets day 0 or day 32 roll into the neighbouring month.
    int64_t days = daysFromCivil(y, static_cast<unsigned>(mon + 1), 1) + (t.tm_mday - 1);
    return days * 86400 + int64_t(t.tm_hour) * 3600 + int64_t(t.tm_min) * 60 + t.tm_sec + kMacEpochDelta;
}

void tHead::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    version = s->ul();
    if (TTFixed::toDouble(version) != 1.0) throw Exception(8);
    fontRevision = s->ul();
    checkSumAdjustment = s->ul();
    magicNumber = s->ul();
    // Masked on reading and again on writing, so dropped bits set in between do not reach the file
    // either.
    flags = keptFlags(s->us());
    unitsPerEm = s->us();
    // Dates are 64-bit values stored high half first.
    uint32_t hi = s->ul();
    uint32_t lo = s->ul();
    // An unusable creation date keeps the value already held; an unusable modification date falls
    // back to the creation date.
    fromMacTime(static_cast<int64_t>((uint64_t(hi) << 32) | lo), created);
    hi = s->ul();
    lo = s->ul();
    if (!fromMacTime(static_cast<int64_t>((uint64_t(hi) << 32) | lo), modified)) modified = created;
    xMin = s->s();
    yMin = s->s();
    xMax = s->s();
    yMax = s->s();
    macStyle = keptMacStyle(s->us());
    lowestRecPPEM = s->us();
    fontDirectionHint = s->s();
    indexToLocFormat = s->s();
    glyphDataFormat = s->s();
    state = StateLoaded;
}

void tHead::put(Stream* out)
{
    Stream* s = output(out);
    s->ul(version);
    s->ul(fontRevision);
    if (file) {
        std::streamoff p = s->tellp();
        // The adjustment depends on the checksum of the whole font, which is not known yet. Its
        // position is noted in the file object and zero is written, not the loaded
        // checkSumAdjustment.
        file->adjustmentPos = p < 0 ? 0 : static_cast<uint32_t>(p);
    }
    s->ul(uint32_t(0));
    s->ul(magicNumber);
    s->us(keptFlags(flags));
    s->us(unitsPerEm);
    for (std::tm const* d : {&created, &modified}) {
        // A date before 1904 is negative and goes out in two's complement, which get turns back
        // into a signed value.
        uint64_t v = static_cast<uint64_t>(toMacTime(*d));
        s->ul(static_cast<uint32_t>(v >> 32));
        s->ul(static_cast<uint32_t>(v));
    }
    s->s(xMin);
    s->s(yMin);
    s->s(xMax);
    s->s(yMax);
    s->us(keptMacStyle(macStyle));
    s->us(lowestRecPPEM);
    s->s(fontDirectionHint);
    s->s(indexToLocFormat);
    s->s(glyphDataFormat);
    state = StateWritten;
}

void tHead::recalc()
{
    // Only the modification date is renewed; the bounding box and the other fields are left to
    // whoever sets them.
    modified = nowUtc();
    state = StateRecalculated;
}

} // namespace ot
