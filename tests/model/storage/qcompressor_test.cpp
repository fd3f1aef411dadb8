// Gzip of byte arrays, checked against Python's gzip module in both directions.
#include "model/storage/qcompressor.h"

#include "model/model_test_helpers.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

using namespace modeltest;

namespace {

// Compresses generated text and decodes it again, with a Python process as an independent judge of
// the format. The generator is seeded, so a size and seed give the same bytes on every run and a
// failure can be repeated. The later tests cover damaged, foreign and joined input, where the
// return value and the bytes left in the output array are checked separately.
QByteArray randomText(int size, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = "abcdefgh \n"[rng() % 10];
    return b;
}

TEST(QCompressor, EmptyInputs)
{
    // The output starts non-empty so that the check proves the call cleared it.
    QByteArray out("x");
    EXPECT_TRUE(QCompressor::gzipCompress(QByteArray(), out));
    EXPECT_TRUE(out.isEmpty());
    out = "x";
    EXPECT_TRUE(QCompressor::gzipDecompress(QByteArray(), out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(QCompressor, OursDecompressWithPythonAndTheirsWithOurs)
{
    const QString script = QStringLiteral(
        "import gzip,sys\n"
        "d=sys.stdin.buffer.read()\n"
        "sys.stdout.buffer.write(gzip.compress(gzip.decompress(d), 6))\n");
    // 32768 is the deflate window size, so 32769 is the first size that exceeds it.
    for (int size : {1, 1000, 32768, 32769, 65536, 200000}) {
        // Levels -5 and 12 lie outside zlib's range of -1 to 9 and must still be accepted.
        for (int level : {-5, 0, 9, 12}) {
            QByteArray input = randomText(size, size + level), gz, back;
            ASSERT_TRUE(QCompressor::gzipCompress(input, gz, level)) << size << " " << level;
            ASSERT_TRUE(QCompressor::gzipDecompress(gz, back));
            EXPECT_TRUE(back == input) << size << " " << level;
            if (level != 9)
                continue;
            QByteArray theirs;
            // One run covers both directions: Python must first decode our bytes, then sends back
            // its own compression of them.
            ASSERT_EQ(runPython({"-c", script}, &theirs, gz), 0) << size;
            QByteArray fromPython;
            ASSERT_TRUE(QCompressor::gzipDecompress(theirs, fromPython));
            EXPECT_TRUE(fromPython == input) << size;
        }
    }
}

TEST(QCompressor, FailuresKeepWhatWasDecoded)
{
    QByteArray input = randomText(100000, 3), gz, out;
    ASSERT_TRUE(QCompressor::gzipCompress(input, gz, 9));
    // A gzip stream ends in a checksum and a length of four bytes each. Cutting four leaves all
    // the data but no length, which must still count as failure.
    EXPECT_FALSE(QCompressor::gzipDecompress(gz.left(gz.size() - 4), out));
    EXPECT_FALSE(QCompressor::gzipDecompress(gz.left(gz.size() / 2), out));
    EXPECT_FALSE(out.isEmpty());
    EXPECT_TRUE(input.startsWith(out));
    // zlib format without the gzip header
    QByteArray zlibFormat = qCompress(input).mid(4);
    // qCompress puts a four-byte length before the zlib stream; mid(4) took it off.
    EXPECT_FALSE(QCompressor::gzipDecompress(zlibFormat, out));
    // two members: only the first
    QByteArray a, b;
    QCompressor::gzipCompress("first", a);
    QCompressor::gzipCompress("second", b);
    EXPECT_TRUE(QCompressor::gzipDecompress(a + b, out));
    EXPECT_EQ(out, QByteArray("first"));
}

} // namespace
