// Arbitrary bytes through the package record readers: the master list in both layouts and both
// forms (each master with its hinting lists, location, other values and kerning), the font-wide
// hinting block, the classes array and its older dictionary, and a kerning block with names from a
// small name table, and the whole package block (tag 66). The first byte picks the form (binary or
// JSON) and the storage kind.
#include "model_fuzz_common.h"

#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const bool json = mode & 1;
    StorageInfo storage(json ? 5 : ((mode & 2) ? 3 : 2));
    storage.formatVersion = (mode & 4) ? 7 : 8;
    for (const char* n : {"A", "V", "G"})
        storage.appendName(n);
    ovPackage font = ovPackage::createInstance();
    font.tsPackage();
    PackageImpl* impl = packageImplOf(font);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    std::unique_ptr<BlockReader> r;
    if (json)
        r.reset(new BlockReaderJSON(&in, &storage));
    else
        r.reset(new BlockReaderYKC(&bytes, &storage));
    if (json && !r->dictOpen())
        return 0;
    // The object reader signals a broken object frame by exception; the project reader catches it
    // and reports the file as not loaded.
    try {
    int tag = 0;
    for (int guard = 0; guard < 64 && r->readTag(tag) && !r->hasErrorMsg(); ++guard) {
        switch (tag) {
        case 1020:
        case 116:
            impl->readPackageMasters(*r, tag);
            break;
        case 100:
            if (r->dictOpen() && impl->readHinting(*r))
                r->dictClose();
            break;
        case 9: {
            ts::Kerning k;
            if (r->dictOpen() && impl->readKerningInfo(*r, &k))
                r->dictClose();
            break;
        }
        case 1026:
            if (r->arrayOpen() && impl->readClasses_2016_2(*r))
                r->arrayClose();
            break;
        case 118:
            if (r->dictOpen() && impl->readClasses_2016_1(*r))
                r->dictClose();
            break;
        case 66:
            // The whole package block, then the normalisation of a read font.
            if (r->dictOpen() && impl->readDataBlock(*r))
                r->dictClose();
            break;
        default:
            if (!r->dictOpen())
                return 0;
            r->dictClose();
            break;
        }
    }
    } catch (const StorageInfo::BlockParserException&) {
    }
    return 0;
}
