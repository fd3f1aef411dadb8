// Arbitrary bytes as a glyph's block, binary, JSON and the 2015 record: every read ends cleanly,
// and whatever a glyph holds afterwards writes again and reads back.
#include "model_fuzz_common.h"

#include "model/glyph/ovglyph.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads the input as a glyph in three storage forms, then checks that each resulting glyph
// survives a round trip. The helper writes the glyph as one binary object and reads it back; a
// parser exception there traps, because the bytes came from the program's own writer. The contents
// of the two glyphs are not compared.
void writeAndReadAgain(const ovGlyph& g)
{
    QByteArray out;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&out, &s, nullptr);
        w.appendObject(11, g);
    }
    StorageInfo s(2);
    BlockReaderYKC r(&out, &s);
    int tag = 0;
    try {
        if (r.readTag(tag))
            r.readObject(62);
    } catch (const StorageInfo::BlockParserException&) {
        // What the glyph writes must read back.
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzzInitStorage();
    // Paired with destroyStaticData() at the end of every input. The glyphs live in inner scopes,
    // so all of them are gone before the static data is.
    ovGlyph::initStaticData();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    {
        ovGlyph g = ovGlyph::createInstance();
        StorageInfo storage(2);
        BlockReaderYKC r(&bytes, &storage);
        try {
            if (r.dictOpen()) {
                g.d()->readDataBlock(r);
                r.dictClose();
            }
        } catch (const StorageInfo::BlockParserException&) {
        }
        // Placed after the catch, so a glyph left half filled by a refused block is written and
        // read back too.
        writeAndReadAgain(g);
    }
    {
        ovGlyph g = ovGlyph::createInstance();
        // The JSON pass uses storage mode 5, while both binary passes use 2.
        StorageInfo storage(5);
        QDataStream in(&bytes, QIODevice::ReadOnly);
        BlockReaderJSON r(&in, &storage);
        try {
            if (r.dictOpen()) {
                g.d()->readDataBlock(r);
                r.dictClose();
            }
        } catch (const StorageInfo::BlockParserException&) {
        }
        writeAndReadAgain(g);
    }
    {
        ovGlyph g = ovGlyph::createInstance();
        StorageInfo storage(2);
        BlockReader_BinaryFormatVersion_2015 r(&bytes, &storage);
        // No try block here, unlike the two passes above: an exception from this reader would end
        // the run.
        g.d()->readDataBlock_BinaryFormatVersion_2015(r);
        writeAndReadAgain(g);
    }
    ovGlyph::destroyStaticData();
    return 0;
}
