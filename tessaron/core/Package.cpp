// Packages and glyph references.
#include "tessaron/core/Package.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Object.h"
#include "tessaron/core/Style.h"

namespace ts {

// Takes its own references to a style and a font through clone(), gives the pair an identifier,
// and returns both references with remove() when destroyed.
Package::Package(Style* s, Font* f)
    : style(s ? static_cast<Style*>(s->clone()) : nullptr), font(f ? static_cast<Font*>(f->clone()) : nullptr)
{
    generateID();
    if (style && font)
        font->layout.setParentStyle(style);
}

Package::~Package()
{
    if (style)
        style->remove();
    if (font)
        font->remove();
}

void Package::generateID()
{
    id = STATIC_UID++;
}

// A null package or glyph is stored as identifier 0.
void GID::assign(const Package* p, const Glyph* g)
{
    package = p ? p->id : 0;
    glyph = g ? g->id : 0;
}

} // namespace ts
