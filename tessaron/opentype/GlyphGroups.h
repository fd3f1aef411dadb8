// Named glyph groups (kerning groups and feature classes) and the font's view over all of them.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>

namespace ts {

class Font;
class Kerning;

enum GlyphGroupMode : int32_t {
    FeaClassGroupMode = 0,
    KernLeftGroupMode = 1,
    KernRightGroupMode = 2,
    KernBothSideGroupMode = 3
};

enum KerningGroupMode : int32_t {
    NoKerningMode = 0,
    KerningLeft = 1,
    KerningRight = 2,
    KerningBoth = 3,
    KernLeft = KerningLeft,
    KernRight = KerningRight,
    KernBothSide = KerningBoth
};

// A group known by its glyph-name identifier, with glyph-name identifiers as members.
class GlyphGroup {
public:
    unsigned id = 0;
    std::set<unsigned> glyphs;
    unsigned mainGlyph = 0;
    bool kerning = false;
    KerningGroupMode kernMode = KerningBoth;

    std::string name() const;
    std::string getMainGlyphName() const;
    // An empty name clears the key glyph; a name that is no member is refused.
    bool setMainGlyph(const std::string& glyphName);
    void set(const std::list<unsigned>& members) { glyphs = std::set<unsigned>(members.begin(), members.end()); }
    bool isKerningGroup() const { return kerning; }
    // The name of the first glyph not in `skip`, replaced by a later one whenever that is strictly
    // shorter; a one-character name ends the search.
    static std::string genMainGlyphName(const std::list<unsigned>& glyphs, const std::set<unsigned>* skip);
    // The name itself when `names` lacks it, else the name followed by 2, 3, ... ("_2", "_3", ...
    // with `underscore`), the first not in `names`; nothing is inserted.
    static std::string makeSureUniqueGroupName(const std::string& name, const std::set<std::string>& names,
                                               bool underscore);
};

// Groups in their order, looked up by identifier.
class GroupList : public std::list<GlyphGroup> {
public:
    const GlyphGroup* getGroupConst(unsigned id) const;
    GlyphGroup* getGroup(unsigned id);
    bool contains(unsigned id) const { return getGroupConst(id) != nullptr; }
    // The first group of a matching side (KernLeft: left or both; KernRight: right or both; else any)
    // whose glyphs equal the set.
    bool findGroupByContent(const std::set<unsigned>& glyphs, KerningGroupMode side, std::string& name) const;
    void getNames(std::set<std::string>& names) const;
};

class KerningGlyphGroup {
public:
    // The prefix of the naming scheme (2 "_", 3 UFO "public.kern1."/"public.kern2."/"public.kern.",
    // 4 "@MMK_L_"/"@MMK_R_"/"@MMK_", otherwise none) before `current`, kept when `current` carries
    // it, else before `base` when `current` is empty or carries another scheme's prefix. A name
    // already in `names` gets a number from 2 up ("_2" after "uni" and hexadecimal digits); the
    // answer joins `names`.
    static std::string makeUniqueGroupName(int namingMode, KerningGroupMode side, const std::string& current,
                                           const std::string& base, std::set<std::string>* names);
    static std::string makeUniqueGroupName(int namingMode, KerningGroupMode side, const std::string& base,
                                           std::set<std::string>* names);
    // 3 for a UFO kerning prefix ("public.kern"), 4 for "@MMK_", else 0.
    static int hasSpecificPrefix(const std::string& name);
};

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
