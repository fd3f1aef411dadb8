// Glyphs built from the glyphs a font already has: recipes, alias formulas and character decomposition.
#include "tessaron/core/GlyphRecipe.h"

#include "tessaron/core/Encoding.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

namespace ts {

namespace {

// Builds glyphs out of ones the font already has. generateGlyph first tries a recipe without '+'
// as a glyph name, an alias formula or a name with a suffix, then walks the parts, joining them at
// '_' and placing marks at '+' while it sums the advance. findPart supplies the parts, draw merges
// them and _glyph_bbox measures them for placement. decomposeCharacter does a similar layout
// without creating a glyph, returning font glyphs with offsets. A box is unusable when it is empty
// or its edges are crossed, and its edges must then not be used for placement.
bool unusable(const Rect& r) {
    return r.empty || r.left > r.right || r.bottom > r.top;
}

// A glyph is upper case when its character is.
bool upperCase(Glyph* g) {
    // The first assigned code wins; without one the name is looked up, and 0xFFFFFFFF means it has
    // no code.
    unsigned u = g->unicodes.empty() ? Nametable::T.unc(g->name) : g->unicodes.front();
    return u != 0xFFFFFFFFu && u_isupper(UChar32(u));
}

void rename(Font* font, Glyph* g, const std::string& name) {
    // The name is set first so that generateUnicode works from the new one.
    g->setName(name);
    font->generateUnicode(g);
}

Glyph* findPart(Font* font, const std::string& name) {
    Glyph* g = font->findNameRelaxed(name);
    if (!g) {
        const size_t dot = name.find('.');
        // A part with a suffix falls back to the text before its first dot, so "a.sc.alt" may be
        // served by "a". A name starting with a dot has no such stem.
        if (dot != std::string::npos && dot > 0)
            g = font->findNameRelaxed(name.substr(0, dot));
    }
    return g;
}

void draw(Package* package, Glyph* target, Glyph* source, const Matrix* m, int ordinal, unsigned flags,
          GlyphAppendFn appendFn, const std::string& layerName) {
    // The callback replaces the built-in append entirely and alone receives the ordinal and flags;
    // a null matrix means no transform.
    if (appendFn)
        appendFn(package, target, source, m, ordinal, flags, layerName);
    else
        target->append(source, layerName, m ? *m : Matrix());
}

double kerningOf(Font* font, Glyph* left, Glyph* right) {
    double k = 0;
    // Reset after a failed lookup, so a missing pair counts as zero whatever the lookup left in k.
    if (left && right && !font->kerning.getKerningPairValue(left->nameID, right->nameID, k))
        k = 0;
    return k;
}

bool isSeparator(char c) {
    return c == '+' || c == '_' || c == '=' || c == '%';
}

// Reads an optional minus and digits, leaving i on the first character after them; no digits give
// 0. From "-50|" it returns -50 and stops at the bar.
long readNumber(const char* b, size_t& i, size_t n) {
    bool neg = false;
    if (i < n && b[i] == '-') {
        neg = true;
        ++i;
    }
    long v = 0;
    int digits = 0;
    while (i < n && b[i] >= '0' && b[i] <= '9') {
        // The value stops growing once it reaches 100000000, so it never exceeds 999999999 and
        // fits a 32-bit long. Further digits are still consumed.
        if (digits++ < 255 && v < 100000000)
            v = v * 10 + (b[i] - '0');
        ++i;
    }
    return neg ? -v : v;
}

} // namespace

Rect _glyph_bbox(GlyphBoxFn bboxFn, Font* font, Glyph* glyph, const Matrix& m, const std::string& layerName) {
    Rect r;
    // A callback answers alone; without one the named layer is measured, or the active layer for
    // an empty name, and a missing layer gives a default Rect.
    if (bboxFn) {
        bboxFn(r, font, glyph, m, layerName);
        return r;
    }
    const Layer* layer = nullptr;
    if (!layerName.empty()) {
        layer = glyph->findLayer(layerName);
    } else if (TessaronData* d = glyph->tsData()) {
        layer = d->activeLayer();
    }
    if (!layer)
        return r;
    font->findName(glyph->name);  // brings the name map up to date
    GlyphsR glyphs(&font->glyphsByName);
    return layer->boundingBox(glyphs, m, true, false);
}

bool copyFromBaseGlyph(Package* package, Glyph* target, const std::string& name, Glyph* base,
                       GlyphAppendFn appendFn, const std::string& layerName) {
    if (!target || !base)
        return false;
    if (!appendFn) {
        target->copyFrom(*base, true);
        // Compared after the copy, since copyFrom may have changed the target's name.
        if (target->name != name)
            rename(package->font, target, name);
        return true;
    }
    // On failure the target has neither its name nor its metrics yet, and disposing of it is left
    // to the caller.
    if (!appendFn(package, target, base, nullptr, 0, 0, layerName))
        return false;
    if (target->name != name)
        rename(package->font, target, name);
    target->setAdvanceHeight(base->layerAdvanceHeight(layerName), layerName);
    target->setAdvanceWidth(base->layerAdvanceWidth(layerName), layerName);
    // The setters above may have written to a layer only, so the glyph's own advances are filled
    // separately from the base's.
    target->advanceWidth = std::max(0.0, base->advanceWidth);
    target->advanceHeight = std::max(0.0, base->advanceHeight);
    return true;
}

// Writes the first alias formula whose glyphs all exist. The buffer needs size + 1 bytes, because
// the terminator follows up to size characters; a buffer of 1024 is passed with 1023.
bool doApplyAliases(Font* font, const std::string& name, char* out, int size, bool relaxed) {
    const Encodings& reg = Encodings::T;
    // Digits and minus are skipped only ahead of a name, since they belong to a modifier there. In
    // "A+>-50acute2" the names tested are "A" and "acute2".
    static const char* kStart = "+_&^~<>| \t%-0123456789";
    static const char* kEnd = "+_&^~<>| \t%";
    // Resuming at at + 1 lets a later alias of the same name serve when an earlier one needs a
    // glyph the font lacks.
    for (int at = reg.getAlias(name, 0, relaxed); at >= 0; at = reg.getAlias(name, at + 1, relaxed)) {
        const std::string& formula = reg.aliases[size_t(at)].alias;
        if (formula.empty())
            continue;
        bool all = true;
        size_t i = 0;
        while (all && i < formula.size()) {
            i = formula.find_first_not_of(kStart, i);
            if (i == std::string::npos)
                break;
            size_t e = formula.find_first_of(kEnd, i);
            if (e == std::string::npos)
                e = formula.size();
            if (!font->findName(formula.substr(i, e - i), relaxed, true))
                all = false;
            i = e;
        }
        if (!all)
            continue;
        const size_t n = std::min(formula.size(), size_t(std::max(size, 0)));
        std::memcpy(out, formula.data(), n);
        out[n] = '\0';
        return true;
    }
    return false;
}

bool applyAliases(Font* font, const std::string& name, char* out, int size) {
    // An exact alias is preferred; the relaxed search runs only when no exact one can be built.
    return doApplyAliases(font, name, out, size, false) || doApplyAliases(font, name, out, size, true);
}

// Returns a new glyph that is handed to the caller and not inserted into the font here, or null
// when there is nothing to build from or the copy fails.
Glyph* generateGlyph(Package* package, const std::string& recipe, const std::string& name,
                     const std::string& layerName, const StyleMetrics& metrics, GlyphBoxFn bboxFn,
                     GlyphAppendFn appendFn, bool rtl, unsigned flags) {
    if (recipe.empty() || !package || !package->font)
        return nullptr;
    Font* font = package->font;
    char buf[1024];
    // Longer recipes are cut to 1023 bytes so that the terminator fits.
    const size_t len = std::min(recipe.size(), sizeof buf - 1);
    std::memcpy(buf, recipe.data(), len);
    buf[len] = '\0';
    std::string newName = name;
    if (newName.empty()) {
        // Without a given name, "A+acute=Aacute" builds "Aacute" from "A+acute"; the sign is
        // overwritten so that the part loop never sees the name.
        if (char* eq = std::strchr(buf, '=')) {
            newName = eq + 1;
            *eq = '\0';
        } else {
            newName = buf;
        }
    }
    // Created before the lookups, so each failing path below has to remove it.
    Glyph* g = new Glyph;
    rename(font, g, newName);

    bool loop = std::strchr(buf, '+') != nullptr;
    if (!loop) {
        Glyph* e = font->findNameRelaxed(buf);
        // Unless generateExisting is set, a recipe that names an existing glyph is a plain copy,
        // and asking for that glyph under its own name yields null.
        if (!(flags & generateExisting) && e) {
            if (newName == buf || !copyFromBaseGlyph(package, g, newName, e, appendFn, layerName)) {
                g->remove();
                return nullptr;
            }
            return g;
        }
        const std::string before = buf;
        const bool aliased = doApplyAliases(font, before, buf, 1023, false) || doApplyAliases(font, before, buf, 1023, true);
        // From here e is only set under generateExisting. It is copied when no alias applies or
        // the alias has no '+', and rebuilt from the formula otherwise.
        if ((!aliased && e) || ((flags & generateExisting) && e && !std::strchr(buf, '+'))) {
            if (!copyFromBaseGlyph(package, g, newName, e, appendFn, layerName)) {
                g->remove();
                return nullptr;
            }
            return g;
        }
        // Without an alias, a missing "a.sc.alt" is drawn from "a.sc": the last dot counts here,
        // unlike in findPart. The width is set by hand because drawing does not carry it over.
        const char* dot = std::strrchr(buf, '.');
        if (!aliased && dot && !std::strchr(buf, '+') && !std::strchr(buf, '_')) {
            if (Glyph* b = font->findNameRelaxed(std::string(buf, size_t(dot - buf)))) {
                draw(package, g, b, nullptr, 0, 0, appendFn, layerName);
                const double w = b->layerAdvanceWidth(layerName);
                g->setAdvanceWidth(w, layerName);
                g->advanceWidth = std::max(0.0, w);
                return g;
            }
        }
    }

    // The part loop.
    const size_t n = std::strlen(buf);
    // advance is the pen position and ends as the width. mode is 0 for the first part, 1 after '+'
    // and 2 after '_'; scale, vmode, hmode and offset describe the next mark and start afresh at
    // each '+'.
    double advance = 0, scale = 1;
    int vmode = 0, hmode = 0, offset = 0, mode = 0, ordinal = 0;
    bool decompose = false;
    Glyph *first = nullptr, *base = nullptr, *previous = nullptr;
    size_t i = 0;
    for (;;) {
        std::string part;
        // Quotes let a name contain separator characters, as in 'f_i'. If the closing quote is
        // missing, the part ends at the next separator.
        if (i < n && buf[i] == '\'') {
            const char* close = std::strchr(buf + i + 1, '\'');
            if (close) {
                part.assign(buf + i + 1, size_t(close - (buf + i + 1)));
                i = size_t(close - buf) + 1;
            } else {
                size_t e = i + 1;
                while (e < n && !isSeparator(buf[e]))
                    ++e;
                part.assign(buf + i + 1, e - i - 1);
                i = e;
            }
        } else {
            size_t e = i;
            while (e < n && !isSeparator(buf[e]))
                ++e;
            part.assign(buf + i, e - i);
            i = e;
        }
        if (part.size() > 127)
            part.resize(127);
        // A part the font lacks is passed over, but its separator still counts and still sets the
        // mode for the next one.
        Glyph* p = part.empty() ? nullptr : findPart(font, part);
        if (p) {
            if (!first)
                first = p;
            if (!previous)
                previous = first;
            if (mode == 0) {
                if (flags & generateComponents)
                    g->components.emplace_back(p->name, Matrix());
                else
                    draw(package, g, p, nullptr, ordinal, 0, appendFn, layerName);
                advance += p->layerAdvanceWidth(layerName);
                base = p;
            } else if (mode == 2) {
                const double k = kerningOf(font, previous, p);
                if (!rtl) {
                    // With a width of 600 and kerning of -40 the next part starts at 560; its own
                    // width is added to the pen afterwards.
                    advance += k;
                    const Matrix m(1, 0, 0, 1, advance, 0);
                    if (flags & generateComponents)
                        g->components.emplace_back(p->name, m);
                    else
                        draw(package, g, p, &m, ordinal, flags, appendFn, layerName);
                } else {
                    // Right to left the earlier parts move right and the new part takes the origin.
                    const double x = p->layerAdvanceWidth("") + k;
                    if (flags & generateComponents) {
                        // The parts already placed are shifted before the new one is added, so
                        // that it stays at the origin.
                        for (Component& c : g->components)
                            c.matrix.xOffset += x;
                        g->components.emplace_back(p->name, Matrix());
                    } else {
                        g->transform(Matrix(1, 0, 0, 1, x, 0), true);
                        draw(package, g, p, nullptr, ordinal, flags, appendFn, layerName);
                    }
                }
                advance += p->layerAdvanceWidth(layerName);
                previous = p;
            } else {
                double dx = 0, dy = 0;
                const Rect mark = _glyph_bbox(bboxFn, font, p, Matrix(), layerName);
                const bool usable = !unusable(mark);
                if (base) {
                    const Rect b = _glyph_bbox(bboxFn, font, base, Matrix(), layerName);
                    const double bl = unusable(b) ? 0 : b.left, br = unusable(b) ? 0 : b.right;
                    if (!usable) {
                        dx = offset;
                    } else {
                        switch (hmode) {
                        // Centres the mark on the first part's advance: for a width of 600 and a
                        // mark from 100 to 300, dx is 100 and the mark lands at 200 to 400.
                        case 0: dx = (first->layerAdvanceWidth(layerName) - (mark.left + mark.right)) / 2; break;
                        // Lines up the left edges, or in the next case the right ones, with the
                        // offset pushing outwards. A base ending at 550, a mark ending at 300 and
                        // offset 20 give 270, so the mark ends at 570.
                        case 1: dx = bl - mark.left - offset; break;
                        case 2: dx = offset + br - mark.right; break;
                        default: dx = offset; break;
                        }
                    }
                    switch (vmode) {
                    case 0:
                        // Marks drawn for small letters are lifted over a capital, by 200 for
                        // heights of 700 and 500. Those starting at or below half the x-height
                        // stay, as they may belong under the letter.
                        if (usable && upperCase(first) && !upperCase(p) && mark.bottom > metrics.xHeight / 2)
                            dy = metrics.capsHeight - metrics.xHeight;
                        break;
                    case 1: dy = metrics.capsHeight - metrics.xHeight; break;
                    case 2: dy = 0; break;
                    default: dy = metrics.descender; break;
                    }
                }
                const Matrix m(scale, 0, 0, scale, dx, dy);
                draw(package, g, p, &m, ordinal, flags, appendFn, layerName);
                // Marks add no width, except when nothing before them had any.
                if (advance == 0)
                    advance = p->layerAdvanceWidth(layerName) * scale;
            }
        }
        if (i >= n)
            break;
        const char sep = buf[i++];
        ++ordinal;
        if (sep == '_') {
            mode = 2;
        } else if (sep == '+') {
            mode = 1;
            scale = 1;
            vmode = hmode = offset = 0;
            // Modifiers may come in any order and number; the first other character starts the
            // part's name.
            for (bool more = true; more && i < n;) {
                switch (buf[i]) {
                case '*': {
                    ++i;
                    const long v = readNumber(buf, i, n);
                    scale = double(v) / 100;
                    break;
                }
                case '^': vmode = 1; ++i; break;
                case '~': vmode = 2; ++i; break;
                case ',': vmode = 3; ++i; break;
                case '%': ++i; break;
                case ':': case '<': case '>': case '|': {
                    hmode = buf[i] == ':' ? 0 : buf[i] == '<' ? 1 : buf[i] == '>' ? 2 : 3;
                    ++i;
                    const long v = readNumber(buf, i, n);
                    // Offsets are written in thousandths of the em and truncated: 50 at 2048 units
                    // per em gives 102.4, stored as 102.
                    offset = int(double(v) * metrics.upm / 1000);
                    break;
                }
                default: more = false; break;
                }
            }
        } else if (sep == '%') {
            decompose = true;
            // '%' ends the recipe unless '=' follows. In that case the next round reads an empty
            // part, takes '=' as its separator and renames the glyph.
            if (i < n && buf[i] == '=')
                continue;
            break;
        } else if (sep == '=') {
            // The whole rest is the name, separators included, and it replaces a name passed by
            // the caller.
            rename(font, g, std::string(buf + i));
            break;
        }
    }
    // Left until every part is placed; decompose does nothing if the parts were drawn and no
    // components exist.
    if (decompose) {
        font->findName(g->name);
        GlyphsR glyphs(&font->glyphs);
        g->decompose(glyphs);
    }
    // A glyph without any advance gets a quarter of the em, 250 at 1000 units.
    const double width = advance == 0 ? 0.25 * metrics.upm : advance;
    g->advanceWidth = std::max(0.0, width);
    g->setAdvanceWidth(width, layerName);
    font->generateUnicode(g);
    return g;
}

// Tries the code, then the full name, then either the name's parts or the given decomposition.
// Both lists run in parallel and hold the font's own glyphs; on false they are empty and width is
// 0.
bool decomposeCharacter(Font* font, unsigned u, const std::vector<unsigned>* decomposition, const std::string& name,
                        GlyphBoxFn bboxFn, std::list<Glyph*>& glyphs, std::list<Point>& offsets, double& width) {
    glyphs.clear();
    offsets.clear();
    width = 0;
    auto alone = [&](Glyph* g) {
        glyphs.push_back(g);
        offsets.emplace_back(0, 0);
        width = g->layerAdvanceWidth("");
        return true;
    };
    auto byCode = [&](unsigned c) -> Glyph* {
        return (c == 0xFFFFFFFFu || c == 0xFFFF) ? nullptr : font->findUnicode(c);
    };
    if (Glyph* g = byCode(u))
        return alone(g);
    if (!name.empty())
        if (Glyph* g = font->findName(name))
            return alone(g);
    if (u == 0xFFFFFFFFu || !decomposition || decomposition->empty()) {
        const size_t dot = name.find('.');
        if (dot != std::string::npos)
            if (Glyph* g = font->findName(name.substr(0, dot)))
                return alone(g);
        if (name.find_first_of("+_") == std::string::npos)
            return false;
        // x is the pen, while baseX remembers where the latest base began, so in "a_b+acute" the
        // accent is centred on "b".
        double x = 0, baseX = 0;
        Glyph* base = nullptr;
        size_t i = 0;
        char sep = 0;
        while (i <= name.size()) {
            size_t e = name.find_first_of("+_", i);
            if (e == std::string::npos)
                e = name.size();
            Glyph* g = font->findName(name.substr(i, e - i));
            // A missing part is skipped without moving the pen.
            if (g) {
                if (sep != '+') {
                    glyphs.push_back(g);
                    offsets.emplace_back(x, 0);
                    width += g->layerAdvanceWidth("");
                    base = g;
                    baseX = x;
                    x += g->layerAdvanceWidth("");
                } else {
                    glyphs.push_back(g);
                    double dx = baseX;
                    if (base) {
                        // Centred on the base's advance width, as the decomposition form does.
                        const Rect m = _glyph_bbox(bboxFn, font, g, Matrix(), "");
                        const double l = unusable(m) ? 0 : m.left, r = unusable(m) ? 0 : m.right;
                        // With a base at 500 that is 600 wide and a mark from 100 to 300, dx is
                        // 600; the mark covers 700 to 900, around the base's centre at 800.
                        dx = baseX + (base->layerAdvanceWidth("") - (l + r)) / 2;
                    }
                    offsets.emplace_back(dx, 0);
                }
            }
            if (e >= name.size())
                break;
            // The separator belongs to the part after it, and the first part, having none, is laid
            // out as a base.
            sep = name[e];
            i = e + 1;
        }
        return !glyphs.empty();
    }
    Glyph* base = byCode(decomposition->front());
    // Without the base nothing can be placed, whereas missing marks are left out below and the
    // result still counts.
    if (!base)
        return false;
    glyphs.push_back(base);
    offsets.emplace_back(0, 0);
    width = base->layerAdvanceWidth("");
    for (size_t k = 1; k < decomposition->size(); ++k) {
        Glyph* m = byCode((*decomposition)[k]);
        if (!m)
            continue;
        const Rect b = _glyph_bbox(bboxFn, font, m, Matrix(), "");
        const double l = unusable(b) ? 0 : b.left, r = unusable(b) ? 0 : b.right;
        glyphs.push_back(m);
        // width stays that of the base throughout, so each mark is centred on the base alone.
        offsets.emplace_back((width - (l + r)) / 2, 0);
    }
    return !glyphs.empty();
}

} // namespace ts
