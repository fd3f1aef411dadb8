// The compact integer and decimal encodings: the published byte tables, a Python reference encoder
// over a million random values, and reads of short or hostile bytes.
#include "model/storage/binio.h"

#include "model/model_test_helpers.h"

#include <QBuffer>
#include <QFile>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace modeltest;

namespace {

// Encodes one value with a fresh writer, so the returned bytes belong to that value alone and can
// be compared with a table row.
QByteArray encodeInt(int v)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    BINWriter w(&s);
    w.writeInt(v);
    return out;
}

// precision is the number of decimals kept: at the default of 4, one third is stored as 0.3333.
QByteArray encodeFloat(double v, int precision = 4)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    BINWriter w(&s);
    w.setPrecisionCount(precision);
    w.writeFloat(v);
    return out;
}

TEST(BinIo, IntegerByteTable)
{
    // The rows sit on both sides of each change of length: 120 still fits in one byte, 121 takes
    // two, 1911 is the last to fit in two and 1912 takes five. The negative values change length
    // at the same distances from zero.
    struct {
        int v;
        const char* bytes;
    } cases[] = {{0, "78"},          {1, "79"},          {-1, "77"},       {120, "F0"},
                 {-120, "00"},       {121, "F8 01"},     {-121, "F1 01"},  {1000, "FB 70"},
                 {-1000, "F4 70"},   {1911, "FE FF"},    {-1911, "F7 FF"}, {1912, "FF 00 00 07 78"},
                 {-1912, "FF FF FF F8 88"}, {INT_MIN, "FF 80 00 00 00"}, {INT_MAX, "FF 7F FF FF FF"}};
    for (const auto& c : cases) {
        EXPECT_EQ(hex(encodeInt(c.v)), QByteArray(c.bytes)) << c.v;
        // The reader gets the bytes of the table, not the writer's output, so matching mistakes in
        // the two cannot cancel out.
        QByteArray bytes = fromHex(c.bytes);
        QDataStream s(bytes);
        BINReader r(&s);
        EXPECT_EQ(r.readInt(), c.v);
        EXPECT_FALSE(r.failed());
        EXPECT_TRUE(r.atEnd());
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    BINWriter w(&s);
    // An unsigned value goes through the signed encoding: the largest one gives the same single
    // byte as -1.
    w << 0xFFFFFFFFu;
    EXPECT_EQ(hex(out), QByteArray("77"));
}

TEST(BinIo, DecimalByteTable)
{
    // back is the value expected from the reader. It differs from v where decimals past the fourth
    // are dropped, as with 3.14159 and 3.1416, or where the five-byte form holds fewer digits than
    // v has.
    struct {
        double v;
        const char* bytes;
        double back;
    } cases[] = {{0, "00", 0},
                 {63, "3F", 63},
                 {-5, "85", -5},
                 {64, "40 40", 64},
                 {0.5, "44 05", 0.5},
                 {2.5, "44 19", 2.5},
                 {-1.75, "C8 AF", -1.75},
                 {-0.001, "CC 01", -0.001},
                 {1023, "43 FF", 1023},
                 {1024, "60 04 00", 1024},
                 {12.25, "62 04 C9", 12.25},
                 {1.0 / 3.0, "64 0D 05", 0.3333},
                 {3.14159, "64 7A B8", 3.1416},
                 {40000, "70 00 40 1C 47", 40000},
                 {100000.5, "70 40 50 C3 47", 100000.5},
                 {0.00001, "00", 0},
                 // Short forms read back as their decimal, not its nearest float.
                 {1433.6, "61 38 00", 1433.6},
                 {-0.1, "C4 01", -0.1},
                 // Rounded at the last decimal to a number with fewer: its shortest form.
                 {0.129951, "48 0D", 0.13},
                 {2.50004, "44 19", 2.5},
                 // Five bytes keep a float's digits only.
                 {12345.678, "70 B6 E6 40 46", 12345.677734375}};
    for (const auto& c : cases) {
        EXPECT_EQ(hex(encodeFloat(c.v)), QByteArray(c.bytes)) << c.v;
        QByteArray bytes = fromHex(c.bytes);
        QDataStream s(bytes);
        BINReader r(&s);
        // Compared exactly and not within a tolerance, because a short form has to give the very
        // double that its decimal literal gives.
        EXPECT_EQ(r.readFloat(), c.back) << c.v;
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(BinIo, PrecisionZeroRoundsToIntegers)
{
    // A half is rounded up here, so 0.5 is stored as 1.
    EXPECT_EQ(hex(encodeFloat(0.5, 0)), QByteArray("01"));
    EXPECT_EQ(hex(encodeFloat(2.4, 0)), QByteArray("02"));
    // Not finite and out of the 32-bit range take the float form.
    EXPECT_EQ(encodeFloat(std::nan(""), 4).size(), 5);
    // Five bytes is also the length that 40000 takes in the table above.
    EXPECT_EQ(encodeFloat(3e12, 4).size(), 5);
    EXPECT_EQ(encodeFloat(INFINITY, 8).size(), 5);
}

TEST(BinIo, StringsKeepNullAndEmptyApart)
{
    QByteArray out;
    {
        QDataStream s(&out, QIODevice::WriteOnly);
        BINWriter w(&s);
        w << QString() << QString("") << QString::fromUtf8("é") << QByteArray() << QByteArray("");
    }
    // Texts and byte arrays begin with a four-byte length, where all bits set means null and zero
    // means empty. For a text the length counts bytes, so "é", a single UTF-16 unit, has length 2.
    EXPECT_EQ(hex(out), QByteArray("FF FF FF FF 00 00 00 00 00 00 00 02 00 E9 FF FF FF FF 00 00 00 00"));
    QDataStream s(out);
    BINReader r(&s);
    // Read in the order they were written. Nothing in the stream names the values, so a wrong
    // length in one would spoil those after it.
    QString a, b, c;
    QByteArray d, e;
    r >> a >> b >> c >> d >> e;
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(b.isNull());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(c, QString::fromUtf8("é"));
    EXPECT_TRUE(d.isNull());
    EXPECT_FALSE(e.isNull());
    EXPECT_FALSE(r.failed());
}

// Texts read in place from memory, among them the words a glyph lib holds again and again and
// texts one unit away from them (same length, start and end; a prefix; a longer form; another
// case), come back equal to the texts written, as a read through a stream gives them, and the
// value after each is read from its own place.
TEST(BinIo, TextsReadInPlaceEqualTheTextsWritten)
{
    const QStringList texts = {
        "ALL", "AXL", "ALl", "all", "AL", "ALLL", "hani", "hxni", "han", "hanii", "__virtual_tags", "__virtual_xags",
        "__virtual_tag", "__virtual_tags_", "otcomp", "otcamp", "lc", "lC", "l", "uc", "noblank", "noblanc",
        "manualcomposite", "manualcompositf", "noncomposite", "mark_color", "selections", "Tos", "tos", "Bos",
        QString::fromUtf8("hÃ ni"), QString::fromUtf8("ä¸­æ"), QString(1, QChar(0x41)),
        QString(40, QChar('x')), QString(), QString(""),
    };
    QByteArray out;
    {
        QDataStream s(&out, QIODevice::WriteOnly);
        BINWriter w(&s);
        // A running number follows each text. If a read stops too early or too late, the number
        // after it comes out wrong and shows which text was to blame.
        int n = 0;
        for (const QString& t : texts)
            w << t << ++n;
    }
    // The same bytes are read once through setMemory and once through the stream alone, with the
    // same results expected.
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory);
        QDataStream s(out);
        BINReader r(&s);
        if (inMemory)
            r.setMemory(&out);
        int n = 0;
        for (const QString& t : texts) {
            // Starts with other contents, so a read that leaves its target untouched fails, also
            // for the null and empty texts. In the same way 0 is never a number that was written.
            QString back = QStringLiteral("stale");
            int after = 0;
            r >> back >> after;
            EXPECT_EQ(back, t) << t.toStdString();
            EXPECT_EQ(back.isNull(), t.isNull()) << t.toStdString();
            EXPECT_EQ(after, ++n) << t.toStdString();
            // The text read is the reader's to change, without touching any other read.
            back.append(QLatin1Char('!'));
        }
        EXPECT_FALSE(r.failed());
        EXPECT_TRUE(r.atEnd());
    }
    // Read twice, a known word is still itself after the first read was changed.
    QDataStream s(out);
    BINReader r(&s);
    r.setMemory(&out);
    QString first;
    r >> first;
    // Changes the first text in place before the second reader starts. If both reads shared one
    // stored word without a copy on write, the second would come back as "BLL".
    first[0] = QLatin1Char('B');
    QDataStream again(out);
    BINReader r2(&again);
    r2.setMemory(&out);
    QString second;
    r2 >> second;
    EXPECT_EQ(first, QStringLiteral("BLL"));
    EXPECT_EQ(second, QStringLiteral("ALL"));
}

// The byte-buffer form of the writer must give what the data stream gives for every kind of
// value, the null and empty texts and arrays, surrogate pairs and long texts included.
TEST(BinIo, BufferAndStreamGiveTheSameBytes)
{
    // writeAll draws from this generator by reference, so its state carries over from one call to
    // the next.
    std::mt19937 rng(7);
    const QString longText = QString(70000, QChar(0x4E2D));
    auto writeAll = [&](BINWriter& w) {
        w.setPrecisionCount(4);
        // Values at the changes of length and at the limits of int.
        for (int v : {0, 120, -120, 121, 1911, 1912, -1912, INT_MIN, INT_MAX})
            w << v;
        for (double v : {0.0, -0.0, 0.5, -12.25, 1433.6, 1e9, -3.4e38, 0.12996, 32767.0, 32768.5})
            w << v;
        w << QString() << QString("") << QString::fromUtf8("aé\xF0\x9F\x98\x80z") << longText;
        w << QByteArray() << QByteArray("") << QByteArray("\0\xFF", 2);
        w << 'c' << static_cast<unsigned char>(0xF8) << QPointF(1.5, -2) << QRectF(0, 1, 2.25, 3);
        w.writeCData(QByteArray("raw bytes"));
        w.writeRaw("xyz", 3);
        // Random integers over the whole 32-bit range, alternating with decimals of three places
        // from -1000 to 999.999.
        for (int i = 0; i < 2000; ++i) {
            w << static_cast<int>(rng());
            w << static_cast<double>(static_cast<int>(rng() % 2000000) - 1000000) / 1000.0;
        }
    };
    QByteArray streamed;
    {
        QDataStream s(&streamed, QIODevice::WriteOnly);
        BINWriter w(&s);
        writeAll(w);
    }
    std::string buffered;
    {
        BINWriter w;
        // This writer was made without a stream, so the buffer has to be set before the first
        // value is written.
        w.setBuffer(&buffered);
        // Back to the first seed; otherwise the second pass would write other random values and
        // the outputs could not match.
        rng.seed(7);
        writeAll(w);
    }
    // The sizes must agree before the comparison below, which reads as many bytes from streamed as
    // buffered holds.
    ASSERT_EQ(size_t(streamed.size()), buffered.size());
    EXPECT_TRUE(std::memcmp(streamed.constData(), buffered.data(), buffered.size()) == 0);
}

TEST(BinIo, ShortAndHostileReadsFailWithoutAllocating)
{
    // Each row ends before its value is complete or announces a length that cannot be met. The
    // text row with length 16 has two bytes after it. The one with length 3 has all its bytes, but
    // an odd number cannot form whole UTF-16 units. For raw data, "77" is the integer -1, so the
    // length is negative.
    struct {
        const char* bytes;
        int what; // 0 int, 1 float, 2 string, 3 byte array, 4 raw data
    } cases[] = {{"FF 00 00", 0}, {"F8", 0},          {"", 0},           {"70 00 00", 1}, {"62 04", 1},
                 {"00 00 00 10 00 41", 2}, {"7F FF FF FE", 2}, {"00 00 00 03 00 41 00", 2},
                 {"7F FF FF FF", 3}, {"00 00 00 05 01 02", 3}, {"FF 7F FF FF FF 01", 4}, {"77", 4}, {"7A 01", 4}};
    for (const auto& c : cases) {
        QByteArray bytes = fromHex(c.bytes);
        QDataStream s(bytes);
        BINReader r(&s);
        QString str;
        QByteArray arr;
        // A failed read has to leave a zero or an empty value behind as well as set the failed
        // flag, so code that looks at the flag later works with harmless contents until then.
        switch (c.what) {
        case 0: EXPECT_EQ(r.readInt(), 0); break;
        case 1: EXPECT_EQ(r.readFloat(), 0.0f); break;
        case 2: r >> str; EXPECT_TRUE(str.isEmpty()); break;
        case 3: r >> arr; EXPECT_TRUE(arr.isEmpty()); break;
        case 4: EXPECT_FALSE(r.readRawData(arr)); EXPECT_TRUE(arr.isEmpty()); break;
        }
        EXPECT_TRUE(r.failed()) << c.bytes;
    }
}

TEST(BinIo, RawDataAndCData)
{
    QByteArray out;
    {
        QDataStream s(&out, QIODevice::WriteOnly);
        BINWriter w(&s);
        w.writeCData("abc");
        // writeBlock writes the bare bytes, but readRawData expects a length in front of them, so
        // the length is written separately. The text given to writeCData needs no such step.
        w.writeInt(3);
        w.writeBlock("xyz");
    }
    EXPECT_EQ(hex(out), QByteArray("F8 87 7B 61 62 63 7B 78 79 7A"));
    // Skips the six bytes that writeCData produced, so that reading starts at the length 3.
    QByteArray tail = out.mid(6);
    QDataStream s(tail);
    BINReader r(&s);
    QByteArray raw;
    EXPECT_TRUE(r.readRawData(raw));
    EXPECT_EQ(raw, QByteArray("xyz"));
}

TEST(BinIo, EveryIntegerClassRoundTrips)
{
    std::mt19937 rng(7);
    QByteArray out;
    std::vector<int> values;
    // This range holds every one-byte and two-byte value, since those end at 1911 on either side
    // of zero, and the first five-byte ones beyond them. The random values after it are spread
    // over the full range of int.
    for (int v = -2000; v <= 2000; ++v)
        values.push_back(v);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<int>(rng()));
    values.push_back(INT_MIN);
    values.push_back(INT_MAX);
    {
        QDataStream s(&out, QIODevice::WriteOnly);
        BINWriter w(&s);
        for (int v : values)
            w.writeInt(v);
    }
    QDataStream s(out);
    BINReader r(&s);
    // The values follow each other with nothing in between, so after one wrong length the rest
    // would be misread too. The test stops at the first difference.
    for (int v : values)
        ASSERT_EQ(r.readInt(), v);
    EXPECT_TRUE(r.atEnd());
}

// A decimal read back is written with the same bytes again, at every precision: coordinates,
// metrics and transforms do not change on each save of a reopened file.
TEST(BinIo, WriteReadWriteGivesTheSameBytes)
{
    std::mt19937_64 rng(20261220);
    // Picked values first: numbers from the decimal table, one too large for 32 bits and a
    // negative zero.
    std::vector<double> values = {1433.6, -1433.6, 0.129951, 2.50004, 1.0 / 3.0, 12345.678, 100000.5, 3e12, -0.0};
    for (int i = 0; i < 200000; ++i) {
        // Four kinds in turn: tenths up to 100000, thousandths up to 1000, whole numbers of up to
        // 44 bits divided by a power of two, and quotients that rarely end after a few decimals.
        switch (i % 4) {
        case 0: values.push_back((static_cast<double>(rng() % 2000001) - 1000000) / 10.0); break;
        case 1: values.push_back((static_cast<double>(rng() % 2000001) - 1000000) / 1000.0); break;
        case 2: values.push_back(std::ldexp(static_cast<double>(static_cast<int64_t>(rng() >> 20)), -static_cast<int>(rng() % 50))); break;
        default: values.push_back((static_cast<double>(rng() % 100000001) - 50000000) / 1234567.0); break;
        }
    }
    // Nine precisions, from whole numbers to eight decimals, are tried on each value.
    for (int precision = 0; precision <= 8; ++precision) {
        for (double v : values) {
            const QByteArray first = encodeFloat(v, precision);
            QByteArray bytes = first;
            QDataStream s(bytes);
            BINReader r(&s);
            const double back = r.readFloat();
            // The first write may round, but the second may not change anything further. At
            // precision 4, 0.129951 is stored as 0.13, and 0.13 must then give the same bytes.
            const QByteArray second = encodeFloat(back, precision);
            ASSERT_EQ(hex(second), hex(first)) << v << " at precision " << precision << " read back as " << back;
        }
    }
}

// The Python encoder in tools/ is written from the same rules; both must agree byte for byte.
TEST(BinIo, AgreesWithPythonReferenceOnAMillionValues)
{
    // With a fixed seed, a difference found in one run can be found again in the next.
    std::mt19937_64 rng(20261219);
    QByteArray input, ours;
    QDataStream s(&ours, QIODevice::WriteOnly);
    BINWriter w(&s);
    const int n = 1000000;
    // The longest record takes ten bytes: a letter, the precision and an eight-byte double. The
    // buffer therefore does not have to grow inside the loop.
    input.reserve(n * 10);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < n; ++i) {
        int k = kind(rng);
        // Four kinds in ten are integers: one close to the changes of length, one up to 100000
        // either way, and two over the whole 32-bit range. The other six are decimals.
        if (k < 4) {
            int v;
            switch (k) {
            case 0: v = static_cast<int>(rng() % 4001) - 2000; break;
            case 1: v = static_cast<int>(rng() % 200001) - 100000; break;
            default: v = static_cast<int>(rng()); break;
            }
            // An integer record is the letter i and the four bytes of the int as they lie in
            // memory. The script has to read this same layout.
            input.append('i');
            input.append(reinterpret_cast<const char*>(&v), 4);
            w.writeInt(v);
        } else {
            // Runs from -1 to 8, and -1 is then raised to 0, so precision 0 comes up twice as
            // often as any other.
            int p = static_cast<int>(rng() % 10) - 1;
            double v;
            switch (k) {
            case 4: v = (static_cast<double>(rng() % 200001) - 100000) / 100.0; break;
            case 5: v = (static_cast<double>(rng() % 2001) - 1000) / 8.0; break;
            // A signed 64-bit number divided by up to 2 to the power 69 gives magnitudes from huge
            // to almost nothing.
            case 6: v = std::ldexp(static_cast<double>(static_cast<int64_t>(rng())), -static_cast<int>(rng() % 70)); break;
            // Values from -0.032 to 0.031, many of which round to zero when few decimals are kept.
            case 7: v = (static_cast<double>(rng() % 64) - 32) / 1000.0; break;
            case 8: v = static_cast<double>(static_cast<int>(rng() % 70000)) - 35000; break;
            default: {
                // Takes random bits as a double, which reaches magnitudes the other kinds do not.
                // NaN and the infinities are replaced by 0.1, so this comparison covers finite
                // numbers only.
                uint64_t bits = rng();
                std::memcpy(&v, &bits, 8);
                if (!std::isfinite(v))
                    v = 0.1;
                break;
            }
            }
            // A decimal record carries its own precision, which must be the same one the writer is
            // given below, or the two encoders would round differently.
            input.append('d');
            input.append(static_cast<char>(p < 0 ? 0 : p));
            input.append(reinterpret_cast<const char*>(&v), 8);
            w.setPrecisionCount(p < 0 ? 0 : p);
            w.writeFloat(v);
        }
    }
    QString in = tempDir() + "/bin_values.dat", out = tempDir() + "/bin_encoded.dat";
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(input);
    // Closing writes out what is still buffered, so it has to happen before the script opens the
    // file.
    f.close();
    // The script reads the records from in and leaves its encoding in out. Its exit code is
    // checked first, because the output means nothing after a failure.
    ASSERT_EQ(runPython({toolPath("bin_encoding_reference.py"), in, out}), 0);
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    QByteArray theirs = g.readAll();
    ASSERT_EQ(theirs.size(), ours.size());
    // Compared as one truth value, so a difference does not print megabytes of bytes into the test
    // log.
    EXPECT_TRUE(theirs == ours);
}

} // namespace
