// Arbitrary bytes through the model's readers of outside text and data: property-list documents,
// stored lib texts and gzip streams. Each must end with a value or a failure, never past its input.
#include "model/storage/customlib.h"
#include "model/storage/plistparser.h"
#include "model/storage/qcompressor.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QString error;
        PListParser::parsePList(&device, &error);
    }
    CustomLib::lib_value(std::string(reinterpret_cast<const char*>(data), size));
    QByteArray out;
    QCompressor::gzipDecompress(bytes, out);
    return 0;
}
