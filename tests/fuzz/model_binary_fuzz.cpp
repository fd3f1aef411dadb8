// Arbitrary bytes through the binary block reader and the tagged stream walker: both must end
// cleanly, never read outside their input nor exhaust the stack.
#include "model_fuzz_common.h"

#include "model/storage/binparser.h"
#include "model/storage/blockreaderykc.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {
class Handler : public IBINDefaultHandler {
public:
    void dictBegin(int tag, qint64, BINReader*) override { skipDict = (tag % 5) == 0; }
    bool value(int tag, BINReader* r) override
    {
        if (tag % 3 == 0) {
            QString s;
            *r >> s;
        } else {
            r->readFloat();
        }
        return true;
    }
    void dictEnd(int) override {}
    void dictSkipped(qint64) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    {
        StorageInfo storage(2);
        BlockReaderYKC reader(&bytes, &storage);
        fuzzExercise(reader);
    }
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        QDataStream s(&buf);
        BINReader r(&s);
        BINParser p(&r);
        Handler h;
        p.go(&h);
    }
    return 0;
}
