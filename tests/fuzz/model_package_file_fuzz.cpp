// Arbitrary bytes as a project file through the package reader: the first byte picks the compact
// binary or the JSON form, the rest is the file from its first byte. A font read is closed again.
#include "model_fuzz_common.h"

#include "model/ovchangescontroller.h"
#include "model/ovpackage.h"
#include "model/storage/ovbinpackagereader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    if (size < 1)
        return 0;
    const bool json = data[0] & 1;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    StorageInfo info(json ? 5 : 2);
    ovObject font;
    BINPackageReaderImpl* reader = new BINPackageReaderImpl(QStringLiteral("fuzz"));
    ovObject hold(reader);
    if (reader->readFrom(device, font, &info) && font.isLive())
        font.release();
    // Objects a read touched stay listed as changed, and the list keeps them alive between runs.
    ovChangesController::instance()->clearChanges();
    return 0;
}
