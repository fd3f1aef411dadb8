// The "SVG " table: colour glyphs as SVG documents.
#include "tessaron/svg/SvgTable.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/svg/SvgPictureParser.h"
#include "tessaron/svg/SvgWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace ot {

namespace {

// Moves colour glyphs between the font's SVG table and glyph layers. Reading walks the document
// index, inflates packed documents and keeps a single glyph's document either as SVG text in one
// shape or as parsed shapes. Writing takes two steps: recalc builds the documents from the glyph
// layers, then put writes the index and the texts. The y axis points up in glyphs and down in SVG,
// so both directions have to flip it. A separate recursive walk gathers a glyph's coloured shapes
// with those of its components.
constexpr uint32_t kLargeDocument = 500000;

// Grows the string in steps of at most 65536 bytes: 70000 bytes take one step of 65536 and one of
// 4464.
std::string readBytes(Stream& in, uint64_t n)
{
    std::string s;
    while (n > 0) {
        size_t const k = size_t(std::min<uint64_t>(n, 65536));
        size_t const at = s.size();
        s.resize(at + k);
        in.read(&s[at], k);
        n -= k;
    }
    return s;
}

// Ignores letter case, but both texts must end together: svg matches SVG, SVG2 does not. The casts
// are needed because tolower is undefined for negative char values other than EOF.
bool sameText(std::string const& a, char const* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The layer named "SVG", else "Color", else "Body" (letter case ignored), else the active one.
ts::Layer* sourceLayer(ts::TessaronData* data)
{
    for (char const* name : {"SVG", "Color", "Body"})
        for (ts::Layer& l : data->layers)
            if (sameText(l.name, name)) return &l;
    return data->activeLayer();
}

// Four numbers of the first viewBox attribute; those that cannot be read count as 0.
void viewBox(std::string const& doc, double v[4])
{
    // The zeros matter to the caller, which uses scale 1 for a width or height of 0.
    v[0] = v[1] = v[2] = v[3] = 0;
    size_t const at = doc.find("viewBox");
    if (at == std::string::npos) return;
    size_t const open = doc.find('"', at);
    if (open == std::string::npos) return;
    size_t close = doc.find('"', open + 1);
    if (close == std::string::npos) close = doc.size();
    std::string const text = doc.substr(open + 1, close - open - 1);
    char const* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        char* end = nullptr;
        double const x = std::strtod(p, &end);
        if (end == p) break;
        v[i] = x;
        p = end;
    }
}

// Readers of the SVG table find a glyph's drawing by the id glyph followed by the glyph index, so
// the number must match the index entry.
std::string rootStartTag(int glyph)
{
    return "<svg id=\"glyph" + std::to_string(glyph) +
           "\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
}

} // namespace

// Inflates gzip data piece by piece. Returns true when the end of the stream was reached or the
// input is empty. On false, out may hold part of the text, so the caller must not use it.
bool string_decompress(std::string const& compressed, std::string& out)
{
    out.clear();
    if (compressed.empty()) return true;
    z_stream z{};
    // 31 is the largest window size, 15, plus 16, which makes zlib expect a gzip header and
    // trailer.
    if (inflateInit2(&z, 31) != Z_OK) return false;
    size_t const piece = 32768;
    size_t at = 0;
    int ret = Z_OK;
    char buf[32768];
    while (ret != Z_STREAM_END) {
        if (z.avail_in == 0) {
            // Running out of input before the end of the stream means that the data is cut short;
            // the function then returns false.
            if (at >= compressed.size()) break;
            size_t const n = std::min(piece, compressed.size() - at);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + at));
            z.avail_in = uInt(n);
            at += n;
        }
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        ret = inflate(&z, Z_NO_FLUSH);
        if (ret == Z_MEM_ERROR || ret == Z_DATA_ERROR || ret == Z_STREAM_ERROR || ret == Z_NEED_DICT) break;
        out.append(buf, sizeof buf - z.avail_out);
        if (ret == Z_BUF_ERROR && z.avail_in == 0 && at >= compressed.size()) break;
    }
    inflateEnd(&z);
    return ret == Z_STREAM_END;
}

tSvg::tSvg()
{
    tag = Tag("SVG ");
    state = StateInitialised;
}

// Fills documentIndex and the layers of its entries. The head table must be present, as it gives
// the units per em. Version 1 and unknown versions leave the index empty but still count as
// loaded.
void tSvg::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    Stream& s = *input(in);
    auto* head = file ? dynamic_cast<tHead*>(file->getTable(Tag("head"), true)) : nullptr;
    if (!head) throw Exception(10);
    s.seekg(offset);
    documentIndex.clear();
    uint16_t const version = s.us();
    if (version == 1) {
        s.us();
        for (int i = 0; i < 4; ++i) s.ul();
        state = StateLoaded;
        return;
    }
    if (version != 0) {
        state = StateLoaded;
        return;
    }
    uint32_t const indexOffset = s.ul();
    s.ul();
    need(indexOffset, 2);
    s.seekg(offset + indexOffset);
    uint16_t const n = s.us();
    // An index entry takes 12 bytes: two 16-bit glyph ids, then a 32-bit offset and length.
    need(uint64_t(indexOffset) + 2, uint64_t(n) * 12);
    documentIndex.resize(n);
    for (DocumentIndexEntry& e : documentIndex) {
        e.startGlyphID = s.us();
        e.endGlyphID = s.us();
        e.svgDocOffset = s.ul();
        e.svgDocLength = s.ul();
    }
    double const upm = head->unitsPerEm;
    // Entries may share a document, so each one is read and inflated once and kept by its
    // position.
    std::map<uint64_t, std::string> cache;
    for (DocumentIndexEntry& e : documentIndex) {
        if (e.svgDocLength == 0) continue;
        // Document offsets count from the start of the index, not of the table. The sum is formed
        // in 64 bits so that it cannot wrap.
        uint64_t const position = uint64_t(e.svgDocOffset) + indexOffset;
        auto it = cache.find(position);
        if (it == cache.end()) {
            need(position, e.svgDocLength);
            s.seekg(uint32_t(offset + position));
            std::string text = readBytes(s, e.svgDocLength);
            // These bytes open a gzip stream. When inflating fails, the text stays as it was read.
            if (text.size() >= 4 && uint8_t(text[0]) == 0x1F && uint8_t(text[1]) == 0x8B && uint8_t(text[2]) == 0x08) {
                std::string inflated;
                if (string_decompress(text, inflated)) text.swap(inflated);
            }
            it = cache.emplace(position, std::move(text)).first;
        }
        std::string const& doc = it->second;
        bool const single = e.startGlyphID == e.endGlyphID;
        // The limit applies to the stored length, before inflating. Longer documents, and all of
        // them when convertToOutlines is set, go to the parser below.
        if (!convertToOutlines && single && e.svgDocLength <= kLargeDocument) {
            ts::Layer& layer = e.layers[e.startGlyphID];
            layer.shapes.emplace_back();
            ts::Shape& shape = layer.shapes.back();
            shape.svg.assign(doc.begin(), doc.end());
            double v[4];
            viewBox(doc, v);
            // Scales the viewBox to the em, and the matrix turns y upwards. With 1000 units per em
            // and viewBox 0 0 500 500, both scales are 2 and the matrix is 2, 0, 0, -2, 0, 0.
            double const sx = v[2] != 0 ? upm / v[2] : 1, sy = v[3] != 0 ? upm / v[3] : 1;
            shape.matrix = shape.matrix * ts::Matrix(sx, 0, 0, -sy, v[0] * sx, v[1] * sy);
            continue;
        }
        std::istringstream is(doc);
        std::list<ts::Shape> shapes;
        svg::SvgPictureParser parser;
        if (!parser.go(&is, shapes)) continue;
        // Documents that assign their elements to several glyphs are not split here.
        if (!single) continue;
        ts::Layer& layer = e.layers[e.startGlyphID];
        layer.shapes = shapes;
        for (auto& l : e.layers)
            for (ts::Shape& shape : l.second.shapes) {
                shape.matrix = shape.matrix * ts::Matrix(1, 0, 0, -1, 0, 0);
                shape.applyTransform();
            }
    }
    state = StateLoaded;
}

// Rebuilds documents from the glyph layers, keyed by glyph index. Without glyphs it returns early
// and leaves documents and state as they are.
void tSvg::recalc()
{
    std::vector<ts::Glyph*>* glyphs = file ? file->glyphList() : nullptr;
    if (!glyphs || glyphs->empty()) return;
    documents.clear();
    for (size_t j = 0; j < glyphs->size(); ++j) {
        ts::Glyph* g = (*glyphs)[j];
        ts::TessaronData* data = g ? g->tsData() : nullptr;
        if (!data) continue;
        ts::Layer* layer = sourceLayer(data);
        if (!layer || layer->shapes.empty() || !(layer->hasColors() || layer->hasPictures(true))) continue;
        std::list<ts::Shape> const* shapes = &layer->shapes;
        ts::Matrix flip(1, 0, 0, -1, 0, 0);
        std::list<ts::Shape> parsed;
        if (layer->shapes.size() == 1 && layer->shapes.front().hasSvg()) {
            ts::Shape const& shape = layer->shapes.front();
            std::string doc(shape.svg.begin(), shape.svg.end());
            size_t const marker = doc.find(" transform=\"scale(1,-1)\">");
            bool reparsed = false;
            if (marker != std::string::npos && marker != 0) {
                std::istringstream is(doc);
                svg::SvgPictureParser parser;
                if (parser.go(&is, parsed)) {
                    shapes = &parsed;
                    // The parsed shapes are in the document's own coordinates, with y already
                    // pointing down, so the writer must not flip them again.
                    flip = ts::Matrix();
                    reparsed = true;
                }
            }
            if (!reparsed) {
                // For a document that get loaded, this flip cancels the one in its matrix. If the
                // viewBox starts at 0 0 and has the size of the em, the product is the identity
                // and the text is stored unchanged.
                ts::Matrix const m = shape.matrix * flip;
                if (!m.isIdentity()) {
                    size_t const open = doc.find("<svg");
                    size_t const close = open == std::string::npos ? open : doc.find('>', open);
                    size_t const end = doc.rfind("</svg>");
                    if (close != std::string::npos && end != std::string::npos && end > close) {
                        // The end is edited first, which leaves open and close valid; replacing
                        // the start tag first would shift end.
                        doc.insert(end, "</g>");
                        doc.replace(open, close - open + 1,
                                    rootStartTag(int(j)) + "<g " + svg::Writer::writeMatrixString(m) + ">");
                    }
                }
                documents[int(j)] = doc;
                continue;
            }
        }
        std::ostringstream os;
        os << rootStartTag(int(j));
        svg::Writer writer;
        if (!writer.writeSvgPicture(ts::Options::saveEmbedded, ts::Options::saveEmbedded, flip, 1.0, shapes, os))
            continue;
        os << "</svg>";
        documents[int(j)] = os.str();
    }
    state = StateRecalculated;
}

// Writes the documents that recalc prepared; a table still in StateInFile is left to the base
// class.
void tSvg::put(Stream* out)
{
    if (state == StateInFile) return Table::put(out);
    Stream& s = *output(out);
    s.us(0);
    // The index follows the header directly: 2 bytes of version, 4 for this offset and 4 for the
    // zero after it make 10.
    s.ul(10);
    s.ul(0);
    s.us(uint16_t(documents.size()));
    // Offsets count from the index, which has a 2-byte count and 12 bytes per entry. Two documents
    // of 300 and 200 bytes start at 26 and 326.
    uint32_t at = 12 * uint32_t(documents.size()) + 2;
    for (auto const& d : documents) {
        s.us(uint16_t(d.first));
        s.us(uint16_t(d.first));
        s.ul(at);
        s.ul(uint32_t(d.second.size()));
        at += uint32_t(d.second.size());
    }
    // Must visit documents in the same order as the loop above, or the offsets would point at the
    // wrong texts.
    for (auto const& d : documents) s.write(d.second.data(), d.second.size());
    state = StateWritten;
}

// Appends a glyph's coloured shapes to list, after those of its components. Component names that
// indexes cannot resolve are skipped. The glyph's component list is still empty when the call
// returns.
void tSvg::decompose(std::list<ts::Shape>& list, ts::Glyph* glyph, ts::Matrix const& matrix,
                     std::map<std::string, int> const& indexes)
{
    if (!glyph) return;
    std::vector<ts::Glyph*>* glyphs = file ? file->glyphList() : nullptr;
    // The components go first, so that a glyph reached again through its own parts adds nothing.
    std::list<ts::Component> const parts = glyph->components;
    glyph->components.clear();
    for (ts::Component const& c : parts) {
        auto it = indexes.find(c.name);
        if (it == indexes.end() || !glyphs || it->second < 0 || size_t(it->second) >= glyphs->size()) continue;
        // The component's own placement applies first, then the matrix of the glyph that uses it.
        decompose(list, (*glyphs)[size_t(it->second)], c.matrix * matrix, indexes);
    }
    ts::TessaronData* data = glyph->tsData();
    if (!data) return;
    ts::Layer* layer = sourceLayer(data);
    if (!layer) return;
    if (!(data->hasColors() || data->hasPictures(true))) return;
    for (ts::Shape const& shape : layer->shapes) {
        list.push_back(shape);
        list.back().matrix = shape.matrix * matrix;
    }
}

} // namespace ot
