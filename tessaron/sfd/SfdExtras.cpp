// SFD anchors, references, guidelines, images, device tables and glyph MATH values.
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/PngReader.h"

#include <cstring>
#include <sstream>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// An image may not ask for more pixel memory than this, whatever its header says.
constexpr uint64_t kMaxImageBytes = 64u << 20;
constexpr int32_t kMaxMathEntries = 4096;

bool startsDigit(int c) {
    return c >= '0' && c <= '9';
}

} // namespace

// The point is kept only when its class is found and its kind word is known. Once the name has
// been read, the fields are consumed in either case, so the parser still gets past them.
void SfdParserImpl::SFDReadAnchorPoints(SplineChar* sc, SplineFont* font) {
    auto name = SFDReadUTF7Str();
    if (!name)
        return;
    AnchorPoint ap;
    // The break leaves only the inner loop. The test on ap.anchor_class ends the walk up the
    // cid_master chain, so a class of the font itself wins over a namesake in its master.
    for (SplineFont* f = font; f && !ap.anchor_class; f = f->cid_master)
        for (AnchorClass& ac : f->anchor_classes)
            if (ac.class_name == *name) {
                ap.anchor_class = &ac;
                break;
            }
    getreal(ap.position.x);
    getreal(ap.position.y);
    getname(token_buffer);
    static const char* const kinds[] = {"mark", "basechar", "baselig", "basemark", "entry", "exit"};
    bool haveKind = false;
    for (uint32_t k = 0; k < 6; ++k)
        if (std::strcmp(token_buffer, kinds[k]) == 0) {
            // The stored kind is the word's position in the array, so "basemark" gives 3;
            // reordering the array would change what stored points mean.
            ap.kind = k;
            haveKind = true;
        }
    int32_t v = 0;
    getint(v);
    ap.lig_index = int16_t(v);
    // A blank here means the record goes on with optional device tables and a point number. Any
    // other character, such as the line end, goes back to the input.
    const int c = nlgetc();
    if (c == ' ' || c == '\t') {
        if (auto d = SFDReadDeviceTable())
            ap.x_device = *d;
        if (auto d = SFDReadDeviceTable())
            ap.y_device = *d;
        skipBlanks();
        if (startsDigit(peek())) {
            getint(v);
            ap.tt_point = uint16_t(v);
            ap.has_tt_point = true;
        }
    } else {
        ungetc(c);
    }
    if (ap.anchor_class && haveKind)
        sc->anchor_points.push_back(std::move(ap));
}

void SfdParserImpl::SFDReadGuideline(std::list<GuidelineSetElem>* list) {
    GuidelineSetElem g;
    g.name = SFDReadUTF7StrS();
    g.identifier = SFDReadUTF7StrS();
    getreal(g.x);
    getreal(g.y);
    getreal(g.angle);
    getint(g.color);
    getint(g.flags);
    list->push_back(std::move(g));
}

void SfdParserImpl::SFDGetRef(ts::Layer* layer, const std::string& keyword) {
    int32_t index = 0, second = 0;
    getint(index);
    // A missing or zero second number falls back to the first: "12 0" leaves both at 12, which
    // names the component "12 12" for Refer: and "12" for Ref:.
    if (getint(second) != 1 || second == 0)
        second = index;
    skipWhite();
    // A single character stands between the numbers and the matrix. It is dropped so that the
    // first getreal starts on a matrix value.
    nlgetc();
    double m[6] = {1, 0, 0, 1, 0, 0};
    for (double& v : m)
        getreal(v);
    std::string name = std::to_string(index);
    if (strcasecmp(keyword.c_str(), "Refer:") == 0)
        name += " " + std::to_string(second);
    if (layer && !name.empty())
        layer->components.emplace_back(name, ts::Matrix(m[0], m[1], m[2], m[3], m[4], m[5]));
    skipBlanks();
    // The trailing flags are read only to get past them. The bit of value 4 announces two more
    // numbers and perhaps an O: flags 6 has it, flags 2 does not.
    if (startsDigit(peek())) {
        int32_t flags = 0;
        getint(flags);
        if (flags & 4) {
            int32_t a = 0;
            getint(a);
            getint(a);
            skipBlanks();
            if (peek() == 'O')
                nlgetc();
        }
    }
}

// Returns null for a missing or empty table and for an unusable size range. Otherwise corrections
// holds one value per size, the one for size s at index s minus first_ppem.
std::unique_ptr<DeviceTable> SfdParserImpl::SFDReadDeviceTable() {
    skipBlanks();
    if (peek() != '{')
        return nullptr;
    nlgetc();
    skipBlanks();
    if (peek() == '}') {
        nlgetc();
        return nullptr;
    }
    int32_t first = 0, last = 0;
    getint(first);
    nlgetc();
    getint(last);
    if (last < first || first < 0 || last > 65535)
        return nullptr;
    auto table = std::make_unique<DeviceTable>();
    table->first_ppem = uint16_t(first);
    table->last_ppem = uint16_t(last);
    for (int32_t i = first; i <= last; ++i) {
        skipBlanks();
        if (peek() == ',')
            nlgetc();
        int32_t v = 0;
        if (getint(v) != 1)
            break;
        table->corrections.push_back(int8_t(v));
    }
    // Pads a list that broke off early, so the length always matches the range: sizes 10 to 13
    // with two values given end up with four corrections, the last two 0.
    table->corrections.resize(size_t(last - first + 1), 0);
    skipBlanks();
    if (peek() == '}')
        nlgetc();
    return table;
}

std::unique_ptr<ValDevTab> SfdParserImpl::SFDReadValDevTab() {
    skipBlanks();
    if (peek() != '[')
        return nullptr;
    nlgetc();
    ValDevTab tab;
    DeviceTable* slots[4] = {&tab.x_adjust, &tab.y_adjust, &tab.x_advance_adjust, &tab.y_advance_adjust};
    for (int i = 0; i < 4; ++i) {
        skipBlanks();
        if (peek() == ']') {
            nlgetc();
            break;
        }
        // Three label characters and a fixed closing zero. End of input is turned into zero too,
        // so strcmp always sees a terminated string.
        char name[4] = {0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int c = nlgetc();
            name[k] = char(c < 0 ? 0 : c);
        }
        skipBlanks();
        if (peek() == '=')
            nlgetc();
        // A known label decides the slot whatever its position, so "ddv" fills slot 3 even when it
        // comes first. An unknown label falls back to its position.
        int slot = i;
        if (std::strcmp(name, "ddx") == 0)
            slot = 0;
        else if (std::strcmp(name, "ddy") == 0)
            slot = 1;
        else if (std::strcmp(name, "ddh") == 0)
            slot = 2;
        else if (std::strcmp(name, "ddv") == 0)
            slot = 3;
        if (auto d = SFDReadDeviceTable())
            *slots[slot] = *d;
        skipBlanks();
        if (peek() == ']') {
            nlgetc();
            break;
        }
    }
    // Brackets in which no table holds a correction count as no adjustment, and the caller gets
    // null.
    for (DeviceTable* d : slots)
        if (!d->corrections.empty())
            return std::make_unique<ValDevTab>(std::move(tab));
    return nullptr;
}

void SfdParserImpl::SFDParseMathValueRecord(int16_t& value, std::unique_ptr<DeviceTable>& device) {
    getsint(value);
    device = SFDReadDeviceTable();
}

void SfdParserImpl::SFDParseGlyphComposition(glyphvariants* gv) {
    int32_t n = 0;
    getint(n);
    if (n < 0)
        n = 0;
    gv->parts.clear();
    for (int32_t i = 0; i < n && i < kMaxMathEntries; ++i) {
        GlyphVariantPart part;
        if (getname(token_buffer) != 1)
            break;
        part.component = token_buffer;
        auto skip = [this](int ch) {
            skipBlanks();
            if (peek() == ch)
                nlgetc();
        };
        skip('%');
        int32_t v = 0;
        getint(v);
        part.is_extender = v != 0;
        skip(',');
        getsint(part.start_connector);
        skip(',');
        getsint(part.end_connector);
        skip(',');
        getsint(part.full_advance);
        gv->parts.push_back(std::move(part));
    }
}

void SfdParserImpl::SFDParseVertexKern(mathkernvertex* vertex) {
    int32_t n = 0;
    getint(n);
    if (n < 0)
        n = 0;
    vertex->entries.clear();
    // Each entry is a height and a kern, both with an optional device table. The loop ends at the
    // first height that cannot be read.
    for (int32_t i = 0; i < n && i < kMaxMathEntries; ++i) {
        mathkernvertex::Entry e;
        if (getsint(e.height) != 1)
            break;
        e.height_device = SFDReadDeviceTable();
        skipBlanks();
        if (peek() == ',')
            nlgetc();
        getsint(e.kern);
        e.kern_device = SFDReadDeviceTable();
        vertex->entries.push_back(std::move(e));
    }
}

void SfdParserImpl::SFDGetImage(std::vector<ImageListElem>& images) {
    int32_t width = 0, height = 0, type = 0, rowBytes = 0, clutLength = 0;
    uint32_t transparent = 0;
    getint(width);
    getint(height);
    getint(type);
    getint(rowBytes);
    getint(clutLength);
    gethex(transparent);
    ImageListElem img;
    int bpp = 0;
    if (width > 0 && height > 0 && type >= 0 && type <= 3) {
        const int64_t row = type == 0 ? (int64_t(width) + 7) / 8 : type == 1 ? width : 4 * int64_t(width);
        bpp = int(row * 8 / width);
        // The product is taken in 64 bits. The longest row is 4 times 2^31-1 bytes, and times the
        // greatest height that still stays below 2^64, so a huge image cannot wrap round to a
        // small size and pass.
        if (uint64_t(row) * uint64_t(height) > kMaxImageBytes) {
            logwarning("Image: %d by %d pixels is too large", int(width), int(height));
            bpp = 0;
        } else {
            img.bitmap.create(width, height, unsigned(bpp));
        }
    }
    getreal(img.x_offset);
    getreal(img.y_offset);
    getreal(img.x_scale);
    getreal(img.y_scale);
    skipBlanks();
    bool skipData = false;
    if (startsDigit(peek())) {
        int32_t v = 0;
        getint(v);
        skipData = v != 0;
    }
    if (!skipData && bpp > 0 && !img.bitmap.empty()) {
        // One decoder serves the whole image, because a group of encoded characters can yield
        // bytes for two rows.
        enc85 dec;
        const uint32_t rowLength = uint32_t(uint64_t(width) * uint64_t(bpp) / 8);
        for (int32_t y = 0; y < height && pos_ < size_; ++y) {
            unsigned char* row = img.bitmap.row(uint32_t(y));
            if (type == 2 || type == 3) {
                for (int32_t x = 0; x < width; ++x) {
                    uint32_t v = 0;
                    // Type 2 stores three bytes a pixel and type 3 four, the first one highest:
                    // the type 2 bytes 0x12, 0x34, 0x56 become 0x00123456.
                    for (int k = 0; k < (type == 2 ? 3 : 4); ++k)
                        v = (v << 8) | uint32_t(Dec85(&dec));
                    std::memcpy(row + 4 * size_t(x), &v, 4);
                }
            } else {
                for (uint32_t x = 0; x < rowLength; ++x)
                    row[x] = static_cast<unsigned char>(Dec85(&dec));
            }
        }
    }
    // An image whose pixels were refused or skipped is stored all the same, with its offset and
    // scale.
    images.push_back(std::move(img));
}

void SfdParserImpl::SFDGetImagePNG(std::vector<ImageListElem>& images) {
    int32_t n = 0;
    getint(n);
    ImageListElem img;
    getreal(img.x_offset);
    getreal(img.y_offset);
    getreal(img.x_scale);
    getreal(img.y_scale);
    skipBlanks();
    nlgetc();
    if (n <= 0 || uint64_t(n) > kMaxImageBytes)
        return;
    std::string bytes;
    enc85 dec;
    for (int32_t i = 0; i < n && pos_ < size_; ++i)
        bytes += char(Dec85(&dec));
    std::istringstream in(bytes);
    xml::PngReader reader;
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    if (!reader.go(&in, width, height, &pixels))
        return;
    if (width <= 0 || height <= 0) {
        delete[] pixels;
        return;
    }
    const uint32_t rowBytes = uint32_t(width) * 4;
    img.bitmap.create(uint32_t(width), uint32_t(height), rowBytes, 32, rowBytes * uint32_t(height), pixels);
    images.push_back(std::move(img));
}

// The bytes are decoded only to be dropped: n counts decoded bytes, so where the data ends is
// found by running the decoder over it.
void SfdParserImpl::SFDGetType1() {
    int32_t n = 0;
    getint(n);
    enc85 dec;
    for (int32_t i = 0; i < n && pos_ < size_; ++i)
        Dec85(&dec);
}

// Reads whole lines up to and including the first that starts, ignoring case, with a terminator,
// or to the end of input. The list must end with a null pointer.
void SfdParserImpl::SFDConsumeUntil(const char** terminators) {
    while (pos_ < size_) {
        skipWhite();
        bool found = false;
        for (const char** t = terminators; *t; ++t) {
            const size_t len = std::strlen(*t);
            if (size_ - pos_ >= len && strncasecmp(data_ + pos_, *t, len) == 0)
                found = true;
        }
        geteol(token_buffer);
        if (found)
            return;
    }
}

} // namespace fontforge_sfd
