// Arbitrary bytes through the reader of the older binary layout.
#include "model_fuzz_common.h"

#include "model/storage/blockreader2015.h"

#include <cstddef>
#include <cstdint>

// Lets the input steer its own reading: each tag the reader returns picks, by its remainder modulo
// 6, which kind of value is read next. The loop ends when no tag is left, when the reader reports
// failure, or after 100000 tags.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    StorageInfo storage(2);
    BlockReader_BinaryFormatVersion_2015 r(&bytes, &storage);
    int tag = 0;
    for (int guard = 0; guard < 100000 && r.readTag(tag, nullptr) && !r.failed(); ++guard) {
        // The cast keeps the remainder within 0 to 5 for negative tags: -1 becomes 4294967295,
        // which gives 3 and reads an object.
        switch (static_cast<unsigned>(tag) % 6) {
        case 0: {
            QPen p;
            r.readPen(p);
            break;
        }
        case 1: {
            QTransform t;
            r.readTransform(t);
            break;
        }
        case 2: {
            QString s;
            r.readValue(s);
            break;
        }
        case 3:
            r.readObject();
            break;
        case 4: {
            QBrush b;
            r.readBrush(b);
            break;
        }
        default: {
            QRectF rc;
            r.readValue(rc);
            break;
        }
        }
    }
    return 0;
}
