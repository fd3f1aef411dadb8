// The glyph-level records after a packed glyph: hint links, the picture, OpenType data, anchors
// and guide names.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/ykb/PackedImage.h"
#include "tessaron/ykb/Records.h"

#include <cstring>

namespace ykb {

namespace {

// Pictures beyond this are not expanded: a stated size must not make the reader allocate gigabytes.
uint64_t const kMaxPictureBytes = 64u << 20;

// The lowest byte is the first channel and the next two bytes follow it; the top byte is ignored
// and alpha is set to 1. For example 0x00FF8000 gives 0, 128/255 and 1. The word -1 is tested
// first and gives a default Color instead.
ts::Color colorOf(int word)
{
    if (word == -1) return ts::Color();
    uint32_t const w = uint32_t(word);
    return ts::Color((w & 255) / 255.0, ((w >> 8) & 255) / 255.0, ((w >> 16) & 255) / 255.0, 1);
}

// A pair of point numbers as stored. A negative second is no point: it selects a fixed width
// through ghostWidth.
struct Link {
    int first;
    int second;
};

// Reads a count and then that many pairs. A count of 0 or below gives an empty list, and past()
// ends the loop when the count promises more than the data holds. Indices are not checked here, so
// callers must test them against their own tables.
std::vector<Link> readLinks(PackedIn& pa)
{
    std::vector<Link> links;
    int const n = pa.integer();
    for (int i = 0; i < n && !pa.past(); ++i) {
        int const f = pa.integer();
        links.push_back({f, pa.integer()});
    }
    return links;
}

// Called with negative values only: -2 gives -20, while -1 and anything lower give 21.
double ghostWidth(int second) { return second == -2 ? -20 : 21; }

} // namespace

// Turns links into hints for one layer. Link numbers count on-curve points across all contours, so
// a table of those points is built first, in design position after the shape and layer matrices. A
// closed contour of one on-curve node and two cubic ones takes two numbers, both at the same
// position.
bool ImportYkb::unpackLinks(PackedIn& pa, ts::Layer& layer)
{
    // Returns without reading the lists, so pa does not move for a layer without nodes.
    if (layer.countNodes() == 0) return true;
    std::vector<ts::Point> table;
    for (ts::Shape const& s : layer.shapes) {
        ts::Matrix const m = s.matrix * layer.matrix;
        for (ts::Contour const& c : s.contours) {
            for (ts::Node const& n : c.nodes)
                if (!n.isCubic()) table.push_back(n.point.transformed(m));
            // The closing point of a contour that ends in a curve has a number of its own.
            if (!c.open && !c.nodes.empty() && c.nodes.back().isCubic())
                table.push_back(c.nodes.front().point.transformed(m));
        }
    }
    int const size = int(table.size());
    // The horizontal list is stored before the vertical one, and readLinks runs once for each
    // direction, so this order must stay.
    for (bool horizontal : {true, false}) {
        for (Link const& l : readLinks(pa)) {
            if (l.first < 0 || l.first >= size) continue;
            // A negative second passes for horizontal links only, so the ghost width below is
            // never reached for a vertical link.
            if (horizontal ? l.second >= size : (l.second < 0 || l.second >= size)) continue;
            ts::Hint h;
            h.horizontal = horizontal;
            // The stored point name goes through _recount_index, while the coordinates come from
            // the table by the link's own number. The two numberings must not be mixed.
            h.point0 = std::to_string(_recount_index(layer, l.first));
            if (l.second >= 0) h.point1 = std::to_string(_recount_index(layer, l.second));
            ts::Point const& f = table[size_t(l.first)];
            // Horizontal hints measure along y, vertical ones along x. The width is signed: points
            // at y 700 and 0, in that order, give v 700 and dv -700.
            h.v = horizontal ? f.y : f.x;
            if (l.second < 0)
                h.dv = ghostWidth(l.second);
            else
                h.dv = (horizontal ? table[size_t(l.second)].y : table[size_t(l.second)].x) - h.v;
            layer.hints.push_back(h);
        }
    }
    return true;
}

// Applies one pair of link lists to every master layer. Both lists are read before the loop
// because they are stored once, while point numbers are resolved again for each layer against its
// own nodes and coordinates.
bool ImportYkb::unpackLinksMM(PackedIn& pa, std::vector<ts::Layer*> const& layers)
{
    std::vector<Link> const horizontal = readLinks(pa);
    std::vector<Link> const vertical = readLinks(pa);
    for (ts::Layer* layer : layers) {
        int const count = layer->countNodes();
        if (count == 0) continue;
        std::vector<ts::Point> points;
        // Maps a link's point number to a node index that counts cubic nodes too.
        std::vector<int> commands(size_t(count), 0);
        int n = 0;
        int index = 0;
        for (ts::Shape const& s : layer->shapes) {
            ts::Matrix const m = s.matrix * layer->matrix;
            for (ts::Contour const& c : s.contours) {
                int const first = index;
                for (ts::Node const& node : c.nodes) {
                    points.push_back(node.point.transformed(m));
                    // The slot is written for every node, but n moves on only after an on-curve
                    // one, so the next on-curve node overwrites what cubic nodes left there.
                    // Closed nodes on, cubic, cubic, on, cubic, cubic give 0, 3 and then 0 again
                    // for the closing point.
                    if (size_t(n) < commands.size()) commands[size_t(n)] = index;
                    if (!node.isCubic()) ++n;
                    ++index;
                }
                if (!c.open && !c.nodes.empty() && c.nodes.back().isCubic()) {
                    if (size_t(n) < commands.size()) commands[size_t(n)] = first;
                    ++n;
                }
            }
        }
        int const mapSize = int(commands.size());
        for (Link const& l : horizontal) {
            if (l.first < 0 || l.first >= mapSize) continue;
            int const f = commands[size_t(l.first)];
            if (l.second >= mapSize) continue;
            // A negative second is kept as it is, because it selects the ghost width and must not
            // be used to index commands.
            int const s = l.second >= 0 ? commands[size_t(l.second)] : l.second;
            if (f >= count || s >= count) continue;
            ts::Hint h;
            h.horizontal = true;
            h.point0 = std::to_string(f);
            h.v = points[size_t(f)].y;
            if (s < 0) {
                h.dv = ghostWidth(s);
            } else {
                h.point1 = std::to_string(s);
                h.dv = points[size_t(s)].y - h.v;
            }
            layer->hints.push_back(h);
        }
        for (Link const& l : vertical) {
            if (l.first < 0 || l.second < 0 || l.first >= mapSize || l.second >= mapSize) continue;
            int const f = commands[size_t(l.first)];
            int const s = commands[size_t(l.second)];
            if (f >= count || s >= count) continue;
            ts::Hint h;
            h.horizontal = false;
            h.point0 = std::to_string(f);
            h.point1 = std::to_string(s);
            h.v = points[size_t(f)].x;
            h.dv = points[size_t(s)].x - h.v;
            layer->hints.push_back(h);
        }
    }
    return true;
}

// Reads the box, the pixel size and the packed bytes, then expands them into a picture with one
// bit per pixel. A picture that is empty or too large is skipped and still counts as success, so
// the rest of the glyph can be read.
bool ImportYkb::unpackBitmap(PackedIn& pa, ts::Shape& shape, bool invert)
{
    // The cast to 16 bits restores the sign: 65516 becomes -20.
    double const left = int16_t(pa.integer());
    double const bottom = int16_t(pa.integer());
    double const right = int16_t(pa.integer());
    double const top = int16_t(pa.integer());
    int const width = pa.integer();
    int const height = pa.integer();
    int const n = pa.integer();
    // The stated length is cut to what is left in the data and never falls below 0. The block is
    // read before the size tests, so pa stands after the picture even when it is skipped.
    int const have = int(std::max<int64_t>(0, std::min<int64_t>(n, pa.room())));
    std::vector<unsigned char> packed(size_t(std::max(0, have)));
    pa.block(packed.data(), have);
    if (width <= 0 || height <= 0) return true;
    // Rows are padded to whole 16-bit units: a width of 16 takes 2 bytes, 17 takes 4. The sum is
    // done in 64 bits so that a large width cannot wrap before the limit is tested.
    uint64_t const rowBytes = (uint64_t(width) + 15) / 16 * 2;
    if (rowBytes * uint64_t(height) > kMaxPictureBytes) return true;
    uint32_t const size = uint32_t(rowBytes * uint64_t(height));
    // The parentheses zero the buffer, so bytes that unpacking does not reach have a defined
    // value.
    auto* buffer = new unsigned char[size]();
    PackedImage::unpack(packed.data(), packed.size(), buffer, size);
    shape.picture.create(uint32_t(width), uint32_t(height), uint32_t(rowBytes), 1, size, buffer);
    shape.picture.flipV();
    if (invert)
        for (uint32_t i = 0; i < size; ++i) shape.picture.data[i] = static_cast<unsigned char>(~shape.picture.data[i]);
    // Scales pixels to the stored box and moves the origin to its left bottom corner. A box 500
    // units wide with 100 pixels gives 5 units per pixel. Width and height are known to be above 0
    // here.
    shape.matrix = ts::Matrix((right - left) / width, 0, 0, (top - bottom) / height, left, bottom);
    return true;
}

bool ImportYkb::unpackGlyphOtData(PackedIn& pa, ts::Glyph& glyph, ts::Layer& layer)
{
    int const cls = pa.integer();
    // OpenType defines glyph classes 1 to 4; any other number is stored as 0, meaning
    // unclassified.
    glyph.otGlyphClass = cls >= 0 && cls <= 4 ? cls : 0;
    int const anchors = pa.integer();
    for (int i = 0; i < anchors; ++i) {
        ts::Anchor a;
        a.name = pa.string();
        a.x.value = int16_t(pa.integer());
        a.x.link = int16_t(pa.integer());
        // The caret and class counts still follow, so reaching the end inside the anchors means a
        // truncated record. It also bounds the loop when the anchor count is too high.
        if (pa.atEnd()) return false;
        a.y.value = int16_t(pa.integer());
        a.y.link = int16_t(pa.integer());
        if (pa.atEnd()) return false;
        layer.anchors.push_back(a);
    }
    int const carets = pa.integer();
    for (int i = 0; i < carets && !pa.past(); ++i) {
        ts::Caret c;
        c.value.value = pa.integer();
        c.value.link = int16_t(pa.integer());
        glyph.carets.push_back(c);
    }
    int const classes = pa.integer();
    // Class numbers are kept as unsigned decimal text, so -1 becomes "65535".
    for (int i = 0; i < classes && !pa.past(); ++i) glyph.otClasses.push_back(std::to_string(uint16_t(pa.integer())));
    return true;
}

// Adds mark and data to anchors the layer already has, matched by position in the list, so the
// anchors must be loaded first. Surplus entries are still read to keep pa in step.
bool ImportYkb::unpackAnchors(PackedIn& pa, ts::Layer& layer)
{
    int const n = pa.integer();
    for (int i = 0; i < n && !pa.past(); ++i) {
        unsigned const mark = unsigned(pa.integer());
        unsigned const data = unsigned(pa.integer());
        if (size_t(i) < layer.anchors.size()) {
            layer.anchors[size_t(i)].mark = mark;
            layer.anchors[size_t(i)].data = data;
        }
    }
    return true;
}

// Each stored entry is shared: the same mark and data go to the anchor at that index in every
// layer.
bool ImportYkb::unpackAnchorsMM(PackedIn& pa, std::vector<ts::Layer*> const& layers)
{
    int const n = pa.integer();
    for (int i = 0; i < n && !pa.past(); ++i) {
        unsigned const mark = unsigned(pa.integer());
        unsigned const data = unsigned(pa.integer());
        for (ts::Layer* l : layers)
            if (size_t(i) < l->anchors.size()) {
                l->anchors[size_t(i)].mark = mark;
                l->anchors[size_t(i)].data = data;
            }
    }
    return true;
}

// Positions are stored anchor by anchor, with one x, y pair per master. All pairs are read but
// only the selected master's are kept: with two masters and selected 1, that is the second and
// fourth pair.
bool ImportYkb::unpackMMAnchors(PackedIn& pa, ts::Layer& layer, unsigned selected)
{
    int const a = pa.integer();
    int const m = pa.integer();
    for (int i = 0; i < a && !pa.past(); ++i)
        for (int j = 0; j < m && !pa.past(); ++j) {
            int const x = pa.integer();
            int const y = pa.integer();
            if (unsigned(j) == selected && size_t(i) < layer.anchors.size()) {
                ts::Anchor& anchor = layer.anchors[size_t(i)];
                anchor.x.value = x;
                anchor.y.value = y;
                // The new coordinates replace the old ones, so links to points are dropped by
                // setting -1.
                anchor.x.link = anchor.y.link = -1;
            }
        }
    return true;
}

bool ImportYkb::unpackMMAnchorsMM(PackedIn& pa, std::vector<ts::Layer*> const& layers)
{
    int const a = pa.integer();
    int const m = pa.integer();
    // With more layers than stored masters, the inner loop would take pairs that belong to the
    // next anchor.
    if (int64_t(layers.size()) > m && a > 0) return false;
    for (int i = 0; i < a && !pa.past(); ++i)
        for (ts::Layer* l : layers) {
            int const x = pa.integer();
            int const y = pa.integer();
            if (size_t(i) < l->anchors.size()) {
                ts::Anchor& anchor = l->anchors[size_t(i)];
                anchor.x.value = x;
                anchor.y.value = y;
                anchor.x.link = anchor.y.link = -1;
            }
        }
    return true;
}

namespace {

// One stored guide name; index starts at 1 within its own direction.
struct GuideEntry {
    int index;
    int color;
    std::string name;
};

// Entries up to the first index of 0 or below.
std::vector<GuideEntry> readGuideEntries(PackedIn& pa)
{
    std::vector<GuideEntry> out;
    for (;;) {
        int const index = pa.integer();
        // The end mark is a lone index without colour or name, so this test must come before those
        // two reads.
        if (index <= 0 || pa.past()) return out;
        int const color = pa.integer();
        out.push_back({index, color, pa.string()});
    }
}

// Entries that point beyond the layer's guides are ignored.
void nameGuide(ts::Layer& layer, size_t position, GuideEntry const& e)
{
    if (position >= layer.guides.size()) return;
    layer.guides[position].name = e.name;
    layer.guides[position].color = colorOf(e.color);
}

} // namespace

bool ImportYkb::unpackGuideNames(PackedIn& pa, ts::Layer& layer)
{
    if (layer.guides.empty()) return true;
    std::vector<GuideEntry> const h = readGuideEntries(pa);
    std::vector<GuideEntry> const v = readGuideEntries(pa);
    for (GuideEntry const& e : h) nameGuide(layer, size_t(e.index) - 1, e);
    // Vertical entries are placed after the horizontal ones, offset by the number of horizontal
    // entries read. With two of those, vertical index 1 lands on position 2, the third guide.
    for (GuideEntry const& e : v) nameGuide(layer, h.size() + size_t(e.index) - 1, e);
    return true;
}

// Both lists are stored once for all masters, so they are read before the loop and even when a
// layer has no guides.
bool ImportYkb::unpackGuideNamesMM(PackedIn& pa, std::vector<ts::Layer*> const& layers)
{
    std::vector<GuideEntry> const h = readGuideEntries(pa);
    std::vector<GuideEntry> const v = readGuideEntries(pa);
    for (ts::Layer* l : layers) {
        for (GuideEntry const& e : h) nameGuide(*l, size_t(e.index) - 1, e);
        for (GuideEntry const& e : v) nameGuide(*l, h.size() + size_t(e.index) - 1, e);
    }
    return true;
}

} // namespace ykb
