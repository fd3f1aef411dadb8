// Arbitrary bytes as a stored curve segment: the tagged form in the binary and the JSON block
// layout, and the older untagged layout. The first byte picks the form.
#include "model_fuzz_common.h"

#include "model/contour/ovcontour.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace {

// The segment never claims more points than it holds, and using it stays inside them.
void check(const CurveEx& c)
{
    if (c.countPoints < 0 || c.countPoints > 4)
        __builtin_trap();
    if (c.isValid()) {
        CurveEx copy = c;
        copy.updateBRect();
        (void)copy.calc(0.5);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    if (size == 0)
        return 0;
    QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    CurveEx c;
    switch (data[0] % 3) {
    case 0: {
        StorageInfo s(2);
        BlockReaderYKC r(&rest, &s);
        ovContour::readCurveEx(c, r);
        break;
    }
    case 1: {
        StorageInfo s(5);
        QDataStream in(&rest, QIODevice::ReadOnly);
        BlockReaderJSON r(&in, &s);
        if (r.dictOpen())
            ovContour::readCurveEx(c, r);
        break;
    }
    default: {
        StorageInfo s(2);
        BlockReaderYKC r(&rest, &s);
        ovContour::readCurveExDepricated(c, r);
        break;
    }
    }
    check(c);
    return 0;
}
