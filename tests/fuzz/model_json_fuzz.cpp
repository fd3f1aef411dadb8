// Arbitrary text through both JSON block readers: each must end cleanly with its errors listed.
#include "model_fuzz_common.h"

#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"

#include <cstddef>
#include <cstdint>

// Makes four passes over the same bytes: each of the two readers in storage modes 2 and 5. Every
// pass has its own storage and reader, so errors from one do not reach the next.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (int mode : {2, 5}) {
        {
            StorageInfo storage(mode);
            BlockReaderQJSON reader(bytes, &storage);
            // Input that does not open as a dictionary is left at once, with nothing to close.
            if (reader.dictOpen()) {
                fuzzExercise(reader);
                reader.dictClose();
            }
        }
        {
            StorageInfo storage(mode);
            QDataStream in(&bytes, QIODevice::ReadOnly);
            BlockReaderJSON reader(&in, &storage);
            if (reader.dictOpen()) {
                fuzzExercise(reader);
                reader.dictClose();
            }
        }
    }
    return 0;
}
