// Arbitrary bytes as the kerning pair and class clipboard blocks of the font object (the first
// byte picks which). Class blocks are refused unless this process wrote them, so for the class
// reader the bytes go inside a block that carries this process's mark.
#include "model_fuzz_common.h"

#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/binio.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/GlyphGroup.h"
#include "tessaron/variation/layout_kerning.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace {

// "clipboardData" holding this process's mark, then the bytes as the rest of its content.
QByteArray ownBlock(const QByteArray& rest)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    BINWriter w(&s);
    w.writeInt(500);
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        BINWriter bw(&b);
        bw.writeInt(-323);
        bw << PackageImpl::clipboardOrigin();
    }
    body += rest;
    w.writeInt(body.size());
    w.writeBlock(body);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    if (size < 1)
        return 0;
    const int mode = data[0] % 4;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    static ovPackage font = [] {
        ovPackage f = ovPackage::createInstance();
        ts::Package* p = f.tsPackage();
        for (const char* n : {"A", "V", "T", "o"})
            p->font->addGlyph(new ts::Glyph(n));
        p->font->rebuildMaps();
        return f;
    }();
    try {
        if (mode == 0 || mode == 1) {
            ts::Kerning kerning;
            ts::KerningIDPairs detached;
            font.readKerningPairs(&kerning, mode == 1 ? &detached : nullptr, bytes);
        } else {
            QByteArray block = mode == 2 ? bytes : ownBlock(bytes);
            QList<ts::GlyphGroup*> groups;
            font.readClassesArray(groups, block);
            qDeleteAll(groups);
        }
    } catch (const StorageInfo::BlockParserException&) {
    }
    // Dropped pairs are reported to the font; one run's reports must not pile up in the next.
    if (PackageImpl* p = packageImplOf(font)) {
        p->loadMessages.clear();
        p->droppedKerningPairs = 0;
    }
    return 0;
}
