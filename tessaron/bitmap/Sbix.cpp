// The standard bitmap graphics table ("sbix"): per-size strikes of glyph images.
#include "tessaron/bitmap/Sbix.h"

#include "tessaron/bitmap/BitmapMetrics.h"
#include "tessaron/bitmap/Emjc.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/geometry/PngWriter.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace ot {

namespace {

// Carries glyph images between the table and the font's layers. Reading goes through the strikes,
// decodes each image by its type and adds it as a picture shape, scaled to font units, to the
// glyph's outline record. Writing takes two steps: recalc gathers one bitmap per glyph from the
// active layers into records and picks the most frequent size, then put writes the records of that
// size as PNG. So recalc must run before put, unless the table is still in its in-file state,
// which put leaves to the base class.
std::string readBytes(Stream& in, uint64_t n)
{
    std::string s;
    while (n > 0) {
        // The string grows step by step with the reading instead of being sized at once from the
        // length: 150000 bytes come as 65536, 65536 and 18928.
        size_t const k = size_t(std::min<uint64_t>(n, 65536));
        size_t const at = s.size();
        s.resize(at + k);
        in.read(&s[at], k);
        n -= k;
    }
    return s;
}

void decodeQt(std::string const& bytes, ts::Bitmap& bitmap)
{
    QImage image;
    // When the image cannot be read the bitmap is left untouched.
    if (!image.loadFromData(reinterpret_cast<uchar const*>(bytes.data()), int(bytes.size()))) return;
    if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
    // ARGB32 lies in memory as blue, green, red, alpha: swapped it becomes red, green, blue, alpha.
    QImage const swapped = image.rgbSwapped();
    bitmap.create(swapped.width(), swapped.height(), 32);
    if (bitmap.empty()) return;
    // Copied row by row, because the two images may pad their rows differently.
    for (int y = 0; y < swapped.height(); ++y)
        std::memcpy(bitmap.row(uint32_t(y)), swapped.constScanLine(y), size_t(swapped.width()) * 4);
}

void decodeEmjc(std::string const& bytes, ts::Bitmap& bitmap)
{
    auto const* data = reinterpret_cast<uint8_t const*>(bytes.data());
    // The size comes from the data itself. The decoder is given only a pointer to the pixels, so
    // the bitmap has to be created with exactly this size first.
    uint16_t const w = emjc_width(data, bytes.size()), h = emjc_height(data, bytes.size());
    // The decoder refuses what it would not decode; the bitmap then stays zero-filled.
    if (uint64_t(w) * h > (uint64_t(1) << 24)) return;
    bitmap.create(w, h, 32);
    if (bitmap.empty()) return;
    emjc_decode_buffer(bitmap.data, data, bytes.size(), nullptr);
}

} // namespace

int detect_sbix_data_type(const char* type)
{
    // The position in this list plus one is the number that the switch in get uses, so the order
    // must not change. Four bytes are compared, and type needs no terminating zero.
    static char const* const types[] = {"png ", "emjc", "tiff", "jpg ", "pdf "};
    for (int i = 0; i < 5; ++i)
        if (std::memcmp(type, types[i], 4) == 0) return i + 1;
    return 0;
}

tSbix::tSbix()
{
    tag = Tag("sbix");
    init();
}

void tSbix::init()
{
    state = StateInitialised;
}

void tSbix::get(Stream* in)
{
    // An outside stream does not replace the file, which is still needed for the outline and head
    // tables.
    if (in && !file) throw Exception(3);
    Stream& s = *input(in);
    glyf = file ? dynamic_cast<tGlyf*>(file->getTable(Tag("glyf"), true)) : nullptr;
    if (!glyf) throw Exception(17);
    head = dynamic_cast<tHead*>(file->getTable(Tag("head"), true));
    if (!head) throw Exception(10);

    s.seekg(offset);
    if (s.us() != 1) throw Exception(8);
    s.us();
    uint32_t const numStrikes = s.ul();
    // The product is made in 64 bits so that a large strike count cannot wrap round, and the range
    // is asked for before the vector is sized by that count.
    need(8, uint64_t(numStrikes) * 4);
    std::vector<uint32_t> strikeOffsets(numStrikes);
    for (uint32_t& o : strikeOffsets) o = s.ul();

    std::vector<ts::Glyph*>& glyphs = glyf->glyphs;
    size_t const numGlyphs = glyphs.size();
    struct Strike {
        uint32_t at = 0;
        uint16_t ppem = 0;
        // Counted from the start of the strike, while at is counted from the start of the table.
        // There is one more than there are glyphs, so that the last glyph also has an end.
        std::vector<uint32_t> offsets;
    };
    std::vector<Strike> strikes(numStrikes);
    int maxPpem = 0;
    // All strike heads are read before any image, since the largest size must be known when the
    // layers are made active.
    for (uint32_t i = 0; i < numStrikes; ++i) {
        Strike& st = strikes[i];
        st.at = strikeOffsets[i];
        need(st.at, 4 + (uint64_t(numGlyphs) + 1) * 4);
        s.seekg(offset + st.at);
        st.ppem = s.us();
        s.us();
        st.offsets.resize(numGlyphs + 1);
        for (uint32_t& o : st.offsets) o = s.ul();
        maxPpem = std::max<int>(maxPpem, st.ppem);
    }

    double const upm = head->unitsPerEm;
    for (Strike const& st : strikes) {
        char name[32];
        std::snprintf(name, sizeof name, "ppm.%d", st.ppem);
        // Font units per pixel: 1000 units at size 100 give 10. A size of 0 gives a scale of 0,
        // which recalc passes over.
        double const d = st.ppem ? upm / st.ppem : 0;
        uint64_t const base = uint64_t(offset) + st.at;
        for (size_t k = 0; k < numGlyphs; ++k) {
            // Signed, so that offsets running backwards give a negative length and are skipped
            // like the equal offsets of a glyph without an image.
            int64_t length = int64_t(st.offsets[k + 1]) - int64_t(st.offsets[k]);
            if (length <= 0) continue;
            need(uint64_t(st.at) + st.offsets[k], 8);
            s.seekg(uint32_t(base + st.offsets[k]));
            int16_t const originX = s.s();
            int16_t const originY = s.s();
            char type[4];
            s.read(type, 4);
            // The record names another glyph whose image is used. The origin stays that of this
            // record; only type, data and length come from the other one, hence the 4 bytes
            // skipped there. A reference to another "dupe" is not followed, as its type is unknown
            // to detect_sbix_data_type.
            if (std::memcmp(type, "dupe", 4) == 0) {
                uint16_t const id = s.us();
                if (id >= numGlyphs) continue;
                length = int64_t(st.offsets[id + 1]) - int64_t(st.offsets[id]);
                if (length <= 0) continue;
                need(uint64_t(st.at) + st.offsets[id], 8);
                s.seekg(uint32_t(base + st.offsets[id] + 4));
                s.read(type, 4);
            }
            int const kind = detect_sbix_data_type(type);
            // The length includes the 8-byte record head, so at least 5 bytes of image data are
            // asked for.
            if (length < 13 || kind == 0) continue;
            ts::Glyph* g = glyphs[k];
            if (!g) continue;
            ts::TessaronData* data = g->tsData();
            if (!data) {
                // The outline record starts from the glyph's TrueType outline, as the reader makes it.
                if (ts::TrueTypeData* source = g->ttData())
                    g->setData(new ts::TessaronData(source));
                data = g->tsDataCreate();
            }
            ts::TrueTypeData const* tt = g->ttData();
            ts::Layer* layer = nullptr;
            // A single strike goes into the body layer. Several strikes get a hidden layer each,
            // named by size such as "ppm.64", and the largest size becomes the active one.
            if (numStrikes == 1) {
                layer = data->bodyLayerStrict();
            } else {
                layer = data->findLayer(name, true);
                if (!layer) {
                    data->layers.emplace_back(name);
                    layer = &data->layers.back();
                }
                layer->visible = false;
            }
            if (st.ppem == maxPpem) layer->active = true;
            layer->shapes.emplace_back();
            ts::Shape& shape = layer->shapes.back();
            uint64_t const n = uint64_t(length) - 8;
            switch (kind) {
            case 1: {
                // Only the record's bytes: a PNG that claims more ends at its record.
                std::istringstream png(readBytes(s, n));
                xml::PngReader().readPngPicture(0, &png, &shape.picture);
                break;
            }
            case 3:
            case 4: decodeQt(readBytes(s, n), shape.picture); break;
            case 2: decodeEmjc(readBytes(s, n), shape.picture); break;
            default: break;
            }
            double const h = shape.picture.height;
            // Picture rows run downwards, so ty is the top edge and the matrix has -d. With d =
            // 10, originY = -2 and h = 20 the top lies at 180 and the bottom at 180 - 200 = -20,
            // which is originY in font units.
            double tx = originX * d, ty = (originY + h) * d;
            if (tt && !shape.picture.empty()) {
                // The origin is counted from the lower left corner of the outline's box.
                tx += tt->xMin;
                ty += tt->yMin;
            }
            shape.matrix = ts::Matrix(d, 0, 0, -d, tx, ty);
            data->updated();
        }
    }
    state = StateLoaded;
}

void tSbix::recalc()
{
    head = file ? dynamic_cast<tHead*>(file->getTable(Tag("head"), false)) : nullptr;
    if (!head) throw Exception(10);
    glyf = dynamic_cast<tGlyf*>(file->getTable(Tag("glyf"), false));
    std::vector<ts::Glyph*> const* glyphs = glyf ? &glyf->glyphs : nullptr;
    // Cleared first so that nothing remains from an earlier run. Records share the index of their
    // glyph, and put writes the offsets in this order.
    records.clear();
    records.resize(glyphs ? glyphs->size() : 0);
    std::map<int, int> histogram;
    double const upm = head->unitsPerEm;
    for (size_t i = 0; i < records.size(); ++i) {
        ts::Glyph* g = (*glyphs)[i];
        ts::TessaronData* data = g ? g->tsData() : nullptr;
        // The layer itself is asked: the record's own test counts only layers that also have contours.
        ts::Layer* active = data ? data->activeLayer() : nullptr;
        if (!active || !active->hasPictures(true)) continue;
        for (ts::Shape const& shape : active->shapes) {
            if (shape.picture.empty() || shape.matrix.xScale == 0) continue;
            SbixRecord& r = records[i];
            // The reverse of the scale set in get: 1000 units with a scale of 10 give size 100.
            r.ppem = int(roundHalfAway(upm / shape.matrix.xScale));
            ++histogram[r.ppem];
            r.bitmap.copy(shape.picture);
            // A positive yScale means that the rows run upwards; the record keeps them from the
            // top down.
            if (shape.matrix.yScale > 0) r.bitmap.flipV();
            double const w = shape.picture.width, h = shape.picture.height;
            ts::Point const corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
            // All four corners are needed because the matrix may mirror or turn the picture; the
            // first one sets the box and the others widen it.
            for (int c = 0; c < 4; ++c) {
                ts::Point const q = corners[c].transformed(shape.matrix);
                r.box[0] = c ? std::min(r.box[0], q.x) : q.x;
                r.box[1] = c ? std::min(r.box[1], q.y) : q.y;
                r.box[2] = c ? std::max(r.box[2], q.x) : q.x;
                r.box[3] = c ? std::max(r.box[3], q.y) : q.y;
            }
            r.boxEmpty = r.bitmap.empty();
            // Only the first usable picture of a glyph is taken.
            break;
        }
    }
    ppem = 0;
    int best = 0;
    for (auto const& h : histogram) // ascending sizes: a tie keeps the smaller one
        if (h.second > best) {
            best = h.second;
            ppem = h.first;
        }
    state = StateRecalculated;
}

void tSbix::put(Stream* out)
{
    if (state == StateInFile) return Table::put(out);
    Stream& s = *output(out);
    s.us(1);
    s.us(1);
    bool const any = std::any_of(records.begin(), records.end(), [](SbixRecord const& r) { return !r.bitmap.empty(); });
    if (!any) {
        s.ul(0);
        return;
    }
    s.ul(1);
    // The strike begins right after the head: 2 + 2 + 4 bytes and this one offset of 4.
    s.ul(12);
    std::streamoff const start = s.tellp();
    if (start < 0) throw Exception(6);
    s.us(uint16_t(ppem));
    s.us(72);
    std::streamoff const table = s.tellp();
    // Placeholders, filled in once the positions of the images are known.
    for (size_t i = 0; i <= records.size(); ++i) s.ul(0);
    xml::PngWriter writer;
    for (SbixRecord& r : records) {
        // Noted before the skip below, so a glyph without an image shares its offset with the next
        // one and has length zero. With three glyphs and a 100-byte PNG only for the second, the
        // offsets are 20, 20, 128 and 128.
        r.offset = uint32_t(s.tellp() - start);
        if (r.bitmap.empty() || r.ppem != ppem) continue;
        s.s(0);
        s.s(0);
        s.write("png ", 4);
        std::ostringstream png;
        writer.writePngPicture(0, &r.bitmap, png);
        std::string const bytes = png.str();
        s.write(bytes.data(), bytes.size());
    }
    uint32_t const last = uint32_t(s.tellp() - start);
    s.seekp(uint32_t(table));
    for (SbixRecord const& r : records) s.ul(r.offset);
    s.ul(last);
    // Back to the end of the images, so that whatever is written next does not land on them.
    s.seekp(uint32_t(start + last));
    state = StateWritten;
}

} // namespace ot
