// Arbitrary bytes as a project file through the package reader: the first byte picks the compact
// binary or the JSON form, and with its second bit a font's glyph list of any length read on
// three threads; the rest is the file from its first byte. A font read has every glyph's
// stored shapes read, every stored contour decoded and every glyph's font data built, as first
// use would, and is closed again.
#include "model_fuzz_common.h"

#include "model/object/ovchangescontroller.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/storage/ovbinpackagereader.h"

#include <QBuffer>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeEverything(const ovPackage& font)
{
    PackageImpl* impl = packageImplOf(font);
    if (!impl || !impl->package || !impl->package->font)
        return;
    for (ts::Glyph* tsg : impl->package->font->glyphs) {
        const ovGlyph g = ovGlyph::hasInstance(tsg) ? ovGlyph::instance(tsg->id) : ovGlyph();
        if (!g.isValid())
            continue;
        // Layers whose shapes opening left stored are read first, so those bytes are fuzzed too.
        g.completeImport();
        for (const ovLayer& l : g.d()->layers) {
            if (!l.isValid())
                continue;
            for (const ovShape& s : l.d()->shapes)
                if (const QList<ovContour>* contours = s.shapeData().contours())
                    for (const ovContour& c : *contours)
                        (void)c.nodesCount();
        }
        g.ensureComplete(true);
        ovGlyph::ensureTsData(tsg);
    }
}

} // namespace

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
    if (data[0] & 2) {
        info.glyphListThreads = 3;
        info.glyphListApartFrom = 2;
    }
    ovObject font;
    BINPackageReaderImpl* reader = new BINPackageReaderImpl(QStringLiteral("fuzz"));
    ovObject hold(reader);
    if (reader->readFrom(device, font, &info) && font.isLive()) {
        decodeEverything(ovPackage(font));
        font.release();
    }
    // Objects a read touched stay listed as changed, and the list keeps them alive between runs.
    ovChangesController::instance()->clearChanges();
    return 0;
}
