// Two passes over the glyphs of a CFF font: operator lists kept as flat images, then charstrings.
#include "tessaron/t1/Engine.h"

#include <algorithm>

namespace ps {

// Empties the results of both passes; the outline member is left as it is.
void Engine::clear()
{
    charstrings.clear();
    subroutines.clear();
    operatorLists.clear();
    fontBox = ts::Rect();
}

void Engine::process(ts::Glyph* glyph, ts::GlyphsR const& glyphs)
{
    outline.assign(glyph, glyphs);
    if (operatorLists.size() == operatorLists.capacity()) operatorLists.reserve(operatorLists.capacity() + 64);
    auto image = std::make_unique<std::vector<char>>();
    outline.getOperators(*image);
    // Stored before the empty-box test, so a glyph without an outline still gets its list and the
    // charstrings keep the order of the process calls.
    operatorLists.push_back(std::move(image));
    ts::Rect const box = outline.boundingBox();
    if (box.isEmpty()) return;
    // The first box that is not empty is copied whole; uniting it with the initial fontBox would
    // draw the zero corners in.
    if (fontBox.isEmpty()) {
        fontBox = box;
        fontBox.empty = false;
        return;
    }
    fontBox.left = std::min(fontBox.left, box.left);
    fontBox.bottom = std::min(fontBox.bottom, box.bottom);
    fontBox.right = std::max(fontBox.right, box.right);
    fontBox.top = std::max(fontBox.top, box.top);
}

void Engine::render()
{
    // The bias depends on the number of subroutines, so it is set once they are known and before
    // any charstring is written.
    outline.setBias(bias());
    if (charstrings.size() + operatorLists.size() > charstrings.capacity())
        charstrings.reserve(charstrings.size() + operatorLists.size() + 64);
    for (auto const& list : operatorLists) {
        outline.setOperators(*list);
        auto cs = std::make_unique<Charstring>(outline.rounding(), outline.cff(), false);
        outline.render(*cs);
        // Appends, so the results of an earlier font have to be removed with clear first.
        charstrings.push_back(std::move(cs));
    }
}

uint16_t Engine::bias() const
{
    if (!outline.cff()) return 0;
    size_t n = subroutines.size();
    // Type 2 subroutine calls store the index minus this bias, which keeps the operands short:
    // with fewer than 1240 subroutines, index 0 is called as -107, a single byte.
    return n < 1240 ? 107 : n < 33900 ? 1131 : 32768;
}

uint32_t Engine::sizeSubroutines() const
{
    uint32_t n = 0;
    for (auto const& s : subroutines) n += static_cast<uint32_t>(s->size());
    return n;
}

uint32_t Engine::sizeCharstrings() const
{
    uint32_t n = 0;
    for (auto const& c : charstrings) n += static_cast<uint32_t>(c->size());
    return n;
}

}  // namespace ps
