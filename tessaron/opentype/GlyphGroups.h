// Named glyph groups (kerning groups and feature classes) and the font's view over all of them.
#pragma once

#include "tessaron/opentype/GlyphGroup.h"
#include "tessaron/opentype/KerningGlyphGroup.h"

#include <cstdint>
#include <list>
#include <set>
#include <string>

namespace ts {

class Font;
class Kerning;

struct NamedGlyphGroup {
    unsigned id = 0;
    std::string name;
    GlyphGroup* group = nullptr;
};

struct GlyphGroupData {
    std::string name;
    GlyphGroupMode mode = FeaClassGroupMode;
    std::list<unsigned> glyphs;
    std::string mainGlyph;
};

class GlyphGroups {
public:
    explicit GlyphGroups(Font* font) : font_(font) {}
    Font* font() const { return font_; }
    void setFont(Font* font) { font_ = font; }

    static KerningGroupMode makeKernMode(GlyphGroupMode m)
    {
        return m >= 1 && m <= 3 ? KerningGroupMode(m) : KerningBoth;
    }
    static GlyphGroupMode makeGroupMode(KerningGroupMode m)
    {
        return m >= 1 && m <= 3 ? GlyphGroupMode(m) : KernBothSideGroupMode;
    }

    // A kerning group or, when the font has feature code, a feature class of that name.
    bool haveGroupName(const std::string& name) const;
    // Every kerning group in order, then every feature class.
    void getList(std::list<const GlyphGroup*>& list) const;
    // A kerning group takes the side; a feature class becomes a kerning group of that side with its
    // glyphs (and its key glyph when still a member). False when nothing of the name was made or found.
    bool setToKerningGroupMode(const std::string& name, KerningGroupMode mode);
    // A kerning group becomes a feature class (joining a class of its name) and leaves the kerning,
    // its pairs expanded to its glyphs; a feature class stays as it is.
    bool setToFeaClassGroupMode(const std::string& name);

private:
    Font* font_;
};

} // namespace ts
