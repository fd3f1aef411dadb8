// Arbitrary bytes as a contour's stored nodes: the binary node stream (decoded at once and
// lazily), the node text of JSON storage and the inline nodes of the older layout. The first
// byte picks the form.
#include "model_fuzz_common.h"

#include "model/contour/ovcontour.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

void readStream(const QByteArray& stream, bool lazy)
{
    QByteArray block;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&block, &s, nullptr);
        w.appendRawData(-29, stream.constData(), stream.size());
    }
    StorageInfo s(2);
    s.newerLayout = lazy;
    BlockReaderYKC r(&block, &s);
    ovContour c = ovContour::createInstance();
    c.d()->readDataBlock(r);
    // Decoding never makes more nodes than the bytes could describe.
    if (c.nodesCount() > stream.size())
        __builtin_trap();
    c.segments();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.model.contour.warning=false"));
        return true;
    }();
    (void)quiet;
    fuzzInitStorage();
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    switch (data[0] % 4) {
    case 0: readStream(rest, false); break;
    case 1: readStream(rest, true); break;
    case 2: {
        ovContour c = ovContour::createInstance();
        c.d()->_parse_node_str(QString::fromUtf8(rest));
        c.segments();
        break;
    }
    default: {
        QByteArray bytes = rest;
        StorageInfo s(2);
        BlockReader_BinaryFormatVersion_2015 r(&bytes, &s);
        ovContour c = ovContour::createInstance();
        c.d()->readDataBlock_BinaryFormatVersion_2015(r);
        if (c.d()->nodes.size() > bytes.size())
            __builtin_trap();
        c.segments();
        break;
    }
    }
    return 0;
}
