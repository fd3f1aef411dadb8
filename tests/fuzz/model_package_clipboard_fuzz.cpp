// Arbitrary bytes as the zone and stem clipboard blocks of the font object, and as a string lib
// dictionary in the binary or JSON form (the first byte picks which).
#include "model_fuzz_common.h"

#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/storageinfo.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Sends the input to one of four readers, chosen by the first byte: zones, stems, a binary lib
// dictionary or a JSON one. Results go into locals that are dropped at the end of the run, but the
// font object the zone and stem readers are called on is shared by all runs. A parser exception
// counts as a normal end.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    if (size < 1)
        return 0;
    // A first byte of 6 gives 6 % 4 = 2, the binary lib.
    const int mode = data[0] % 4;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    static ovPackage font = [] {
        ovPackage f = ovPackage::createInstance();
        f.tsPackage();
        return f;
    }();
    try {
        if (mode == 0) {
            QList<ovZone> first, second;
            font.readZonesFromArray(first, second, bytes);
        } else if (mode == 1) {
            QList<ovStem> first, second;
            font.readStemsFromArray(first, second, bytes);
        } else if (mode == 2) {
            StorageInfo storage(4);
            BlockReaderYKC r(&bytes, &storage);
            int tag = 0;
            std::map<std::string, std::string> lib;
            if (r.readTag(tag))
                ovPackage::readLib(r, lib);
        } else {
            StorageInfo storage(5);
            QDataStream in(&bytes, QIODevice::ReadOnly);
            BlockReaderJSON r(&in, &storage);
            std::map<std::string, std::string> lib;
            // readLib is called with the reader just past a key: the binary form has read a tag,
            // the JSON form has opened the outer dictionary and read a token. Neither value is
            // looked at.
            if (r.dictOpen()) {
                QString key;
                if (r.readToken(key))
                    ovPackage::readLib(r, lib);
            }
        }
    } catch (const StorageInfo::BlockParserException&) {
    }
    return 0;
}
