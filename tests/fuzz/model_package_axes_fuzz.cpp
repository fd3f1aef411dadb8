// Arbitrary bytes through the font object's arrays of axes and instances and its masters
// dictionary, in the binary or JSON form (the first byte picks it).
#include "model_fuzz_common.h"

#include "model/variations/ovaxis.h"
#include "model/variations/ovinstance.h"
#include "model/font/ovpackage.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

// Walks the input as a series of tagged records on a package built anew for each run. Tag 207 goes
// to the axis reader, 212 to the instance reader and 1 to the masters reader, while another tag is
// only opened and closed as a dictionary. The walk ends after 64 records, when no further tag can
// be read, or once the reader holds an error message.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    if (size < 1)
        return 0;
    const bool json = data[0] & 1;
    // These objects are declared before the reader, which is given their addresses, so they
    // outlive it. An input of one byte leaves an empty array.
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    StorageInfo storage(json ? 5 : 2);
    ovPackage font = ovPackage::createInstance();
    font.tsPackage();
    QDataStream in(&bytes, QIODevice::ReadOnly);
    std::unique_ptr<BlockReader> r;
    if (json)
        r.reset(new BlockReaderJSON(&in, &storage));
    else
        r.reset(new BlockReaderYKC(&bytes, &storage));
    // JSON tags are read inside an outer dictionary, so it has to be opened first; the binary form
    // starts straight at a tag.
    if (json && !r->dictOpen())
        return 0;
    try {
        int tag = 0;
        for (int guard = 0; guard < 64 && r->readTag(tag) && !r->hasErrorMsg(); ++guard) {
            if (tag == 207) {
                QList<ovAxis> axes;
                ovPackage::readAxes(*r, axes);
            } else if (tag == 212) {
                QList<ovInstance> instances;
                ovPackage::readInstances(*r, instances);
            } else if (tag == 1) {
                font.readMasters(*r);
            } else {
                if (!r->dictOpen())
                    return 0;
                r->dictClose();
            }
        }
    } catch (const StorageInfo::BlockParserException&) {
    }
    return 0;
}
