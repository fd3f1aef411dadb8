/*
 * Compresses and expands gzip data in memory with zlib, feeding the input in chunks and draining
 * the output buffer after each. Both functions clear the output first and treat empty input as
 * success with empty output.
 */
#include "model/storage/qcompressor.h"

#include <zlib.h>

namespace {
constexpr int kChunk = 32768;
}

bool QCompressor::gzipCompress(QByteArray input, QByteArray& output, int level)
{
    output.clear();
    if (input.isEmpty())
        return true;
    // Any negative level becomes -1, zlib's default compression.
    if (level < 0)
        level = -1;
    if (level > 9)
        level = 9;
    z_stream s{};
    // Window bits of 31 are 15 for the largest window plus 16 for a gzip header and trailer.
    if (deflateInit2(&s, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    char out[kChunk];
    int ret = Z_OK;
    int offset = 0;
    do {
        int n = qMin(kChunk, input.size() - offset);
        // For 70000 bytes the chunks are 32768, 32768 and 4464, and only the third is sent with
        // Z_FINISH.
        bool last = offset + n >= input.size();
        s.next_in = reinterpret_cast<Bytef*>(input.data() + offset);
        s.avail_in = static_cast<uInt>(n);
        offset += n;
        do {
            s.next_out = reinterpret_cast<Bytef*>(out);
            s.avail_out = kChunk;
            ret = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            if (ret == Z_STREAM_ERROR) {
                deflateEnd(&s);
                return false;
            }
            output.append(out, kChunk - static_cast<int>(s.avail_out));
        } while (s.avail_out == 0);
    } while (offset < input.size());
    deflateEnd(&s);
    return ret == Z_STREAM_END;
}

bool QCompressor::gzipDecompress(QByteArray input, QByteArray& output)
{
    output.clear();
    if (input.isEmpty())
        return true;
    z_stream s{};
    if (inflateInit2(&s, 31) != Z_OK)
        return false;
    char out[kChunk];
    int ret = Z_OK;
    int offset = 0;
    do {
        int n = qMin(kChunk, input.size() - offset);
        s.next_in = reinterpret_cast<Bytef*>(input.data() + offset);
        s.avail_in = static_cast<uInt>(n);
        offset += n;
        do {
            s.next_out = reinterpret_cast<Bytef*>(out);
            s.avail_out = kChunk;
            ret = inflate(&s, Z_NO_FLUSH);
            // Z_BUF_ERROR is not listed because it is no failure here: it comes up when the
            // previous call filled the buffer exactly and no input is left.
            if (ret == Z_NEED_DICT || ret == Z_STREAM_ERROR || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) {
                output.append(out, kChunk - static_cast<int>(s.avail_out));
                inflateEnd(&s);
                return false;
            }
            output.append(out, kChunk - static_cast<int>(s.avail_out));
        } while (s.avail_out == 0 && ret != Z_STREAM_END);
    } while (ret != Z_STREAM_END && offset < input.size());
    inflateEnd(&s);
    // Input that ends before the gzip trailer gives false, with the bytes expanded so far left in
    // output.
    return ret == Z_STREAM_END;
}
