// Whole byte arrays to and from the gzip format.
#pragma once

#include <QByteArray>

class QCompressor {
public:
    // A negative level is zlib's default, a level above 9 is 9.
    static bool gzipCompress(QByteArray input, QByteArray& output, int level = -1);
    // True when the first gzip member was complete; output then holds its data, otherwise what
    // was decoded before the failure.
    static bool gzipDecompress(QByteArray input, QByteArray& output);
};
