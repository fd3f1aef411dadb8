// Operations over all glyphs of a font: averages, box, scaling, content summary, streaming and the XML dump.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

// Walks the glyph list to measure the font, summarise its content, change it or write it out,
// passing over null entries. The averages, box and content queries leave the font as it is, while
// scale and dropHintingTables edit both glyphs and font-level data. send streams the font through
// a Transfer, and xml writes an index while handing the glyphs to the caller's file map.
bool usable(const Rect& r)
{
    // Zero width or height still counts as usable; reversed edges do not.
    return !r.empty && r.left <= r.right && r.bottom <= r.top;
}

} // namespace

double Font::averageWidth() const
{
    if (glyphs.empty())
        return 0;
    double sum = 0;
    // The empty layer name selects the active layer, whose width may override the glyph's own.
    for (const Glyph* g : glyphs)
        if (g)
            sum += g->layerAdvanceWidth(std::string());
    // The divisor is the list size, null entries included: widths 500 and 700 with one null give
    // 400.
    return sum / double(glyphs.size());
}

double Font::averageHeight() const
{
    if (glyphs.empty())
        return 0;
    double sum = 0;
    for (const Glyph* g : glyphs)
        if (g)
            sum += g->layerAdvanceHeight(std::string());
    return sum / double(glyphs.size());
}

Rect Font::boundingBox(const Matrix& m) const
{
    Rect box;
    const GlyphsR view(&glyphs);
    for (const Glyph* g : glyphs) {
        if (!g)
            continue;
        const Rect r = g->boundingBox(view, m, true, false, false);
        // A glyph with nothing to draw gives the empty box at the origin; it must not pull the font box there.
        if (!usable(r))
            continue;
        // The first usable box is taken whole. Merging it with the initial box could pull in the
        // origin, turning a left edge of 50 into 0.
        if (!usable(box)) {
            box = r;
            continue;
        }
        box.left = std::min(box.left, r.left);
        box.bottom = std::min(box.bottom, r.bottom);
        box.right = std::max(box.right, r.right);
        box.top = std::max(box.top, r.top);
    }
    return box;
}

void Font::scale(double f)
{
    // A factor of 0 would collapse all coordinates to one point, and 1 changes nothing.
    if (f == 0 || f == 1)
        return;
    // Kerning is held by the font rather than the glyphs, so it needs its own scaling. The master
    // is not changed here.
    kerning.scale(f);
    const Matrix m(f, 0, 0, f, 0, 0);
    for (Glyph* g : glyphs)
        if (g)
            g->transform(m, true);
}

bool Font::getContentInfo(bool& pictures, bool& colors, bool& gradients, bool& svg) const
{
    // Flags are raised but not cleared here, so the caller must initialise them; one that is
    // already true also makes the result true.
    for (const Glyph* g : glyphs) {
        const TessaronData* record = g ? g->tsData() : nullptr;
        const Layer* l = record ? record->activeLayer() : nullptr;
        if (!l)
            continue;
        for (const Shape& s : l->shapes) {
            if (s.hasSvg())
                svg = true;
            if (s.hasPictures(false))
                pictures = true;
            if (s.hasColors())
                colors = true;
            // A gradient brush counts just when the shape has contours to paint.
            if (!s.contours.empty() && (s.body.kind == Brush::Gradient || s.pen.kind == Brush::Gradient))
                gradients = true;
        }
        if (pictures && colors && gradients && svg)
            break;
    }
    return pictures || colors || gradients || svg;
}

bool Font::hasPictures(bool withSvg) const
{
    for (const Glyph* g : glyphs)
        if (g && g->tsData() && g->tsData()->hasPictures(withSvg))
            return true;
    return false;
}

bool Font::hasSvg() const
{
    for (const Glyph* g : glyphs)
        if (g && g->tsData() && g->tsData()->hasSvg())
            return true;
    return false;
}

bool Font::hasColors() const
{
    for (const Glyph* g : glyphs)
        if (g && g->tsData() && g->tsData()->hasColors())
            return true;
    return false;
}

void Font::dropHintingTables()
{
    // Glyph programs may use values and functions from these tables, so the glyphs' imported data
    // is cleared along with them.
    tables.erase("cvt");
    tables.erase("prep");
    tables.erase("fpgm");
    for (Glyph* g : glyphs)
        if (g && g->ttData())
            g->ttData()->clearImports();
}

bool Font::send(Transfer& t) const
{
    // A refusal here ends the transfer without a matching font_end.
    if (!t.font_begin(name, int(glyphs.size())))
        return false;
    // A receiver that returns true has taken the font as one object; otherwise the parts follow
    // one by one, glyphs last.
    if (!t.font_object(*this)) {
        location.send(t);
        for (const auto& table : tables)
            t.binary_table(table.first, table.second);
        hinting.send(t);
        kerning.send(t);
        const otl::LayoutFea* fea = layout.getLayoutFeaConst();
        if (fea && !fea->empty())
            fea->send(t);
        master.send(t);
        for (const Glyph* g : glyphs)
            if (g)
                g->send(t);
    }
    t.font_end();
    return true;
}

std::ostream& Font::xml(std::ostream& os, std::unordered_map<std::string, Glyph*>& files) const
{
    os << "<font";
    if (!name.empty())
        os << __s("name", name);
    os << ">" << std::endl;
    master.xml(os);
    if (!glyphs.empty()) {
        // The map holds a reference to each glyph, so the old ones are released before the entries
        // go. A font without glyphs leaves the map untouched.
        for (auto& entry : files)
            if (entry.second)
                entry.second->remove();
        files.clear();
        std::map<std::string, std::string> list;
        for (Glyph* g : glyphs) {
            if (!g || g->name.empty())
                continue;
            // The name is chosen against the files already in the map, so it must be made before
            // this glyph is added.
            const std::string f = Glyph::glif_name(g->name, &files);
            list[g->name] = f + ".xml";
            // The result of clone() is unused and g itself is stored: the call adds the reference
            // that remove() gives back.
            g->clone();
            files[f] = g;
        }
        Glyph::xml_dict("glyphs", os, list);
    }
    os << "</font>" << std::endl;
    os.flush();
    return os;
}

} // namespace ts
