// Classes, class kerning and feature text after the glyphs are read: metrics classes become
// metric expressions, kerning classes become kerning groups, the rest feature classes; the
// collected pairs become the font's kerning, and the feature text is stored.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/ykb/PackedIn.h"
#include "tessaron/ykb/Records.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace ykb {

namespace {

// Turns the class texts collected from the font records into metric expressions, kerning groups,
// feature classes and feature text. Definitions are split into name and content, and parseClass
// breaks the content into glyph names with the marked key glyph in front. applyClassFlags sorts
// kerning classes into both_, first_ and second_; it must run before makeClasses, which builds
// groups from these lists and then resolves the pairs against them. makeFeatures uses the same
// lists to put class definitions into the kern feature. getClasses is a separate pass that
// collects only the definitions.
bool isSeparator(char c) { return c == ',' || c == ' ' || c == ';' || c == '\t' || c == '\n' || c == '\r'; }

// With duplicate names the first definition wins. The pointer refers into the list, so it must not
// be kept across a change to it.
std::string const* findClass(ClassList const& classes, std::string const& name)
{
    for (auto const& c : classes)
        if (c.first == name) return &c.second;
    return nullptr;
}

bool contains(std::list<std::string> const& list, std::string const& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Joins the boxes of the active layer's shapes, each under its own matrix and the layer's. Without
// data, layer or non-empty shapes the default box comes back, so callers test empty before using
// an edge.
ts::Rect outlineBox(ts::Glyph const& g)
{
    ts::Rect box;
    ts::TessaronData const* data = g.tsData();
    ts::Layer const* layer = data ? data->activeLayer() : nullptr;
    if (!layer) return box;
    for (ts::Shape const& s : layer->shapes) {
        ts::Rect const r = s.boundingBox(s.matrix * layer->matrix, true);
        if (!r.empty) box |= r;
    }
    return box;
}

bool hasOutline(ts::Glyph const& g)
{
    ts::TessaronData const* data = g.tsData();
    ts::Layer const* layer = data ? data->activeLayer() : nullptr;
    return layer && layer->countNodes() > 0;
}

} // namespace

// A trailing apostrophe marks the key glyph, which loses the mark and moves to the front: "B A' C"
// gives A, B, C with key set and returns 3. Callers rely on names.front() being the key.
int ImportYkb::parseClass(std::string const& content, std::list<std::string>& names, bool& key)
{
    names.clear();
    key = false;
    size_t i = 0;
    while (i < content.size()) {
        while (i < content.size() && isSeparator(content[i])) ++i;
        size_t const b = i;
        while (i < content.size() && !isSeparator(content[i])) ++i;
        // Separators at the end of the text leave an empty piece, which is not a name.
        if (i == b) continue;
        std::string piece = content.substr(b, i - b);
        // An apostrophe standing alone is kept as an ordinary name. If several names are marked,
        // the last of them ends up in front.
        if (piece.size() > 1 && piece.back() == '\'') {
            key = true;
            piece.pop_back();
            names.push_front(piece);
        } else {
            names.push_back(piece);
        }
    }
    return int(names.size());
}

// Splits at the first colon: "_A: A' Aacute" becomes the name "_A" and the content "A' Aacute".
// Text with no colon, or with nothing before it, is dropped.
void ImportYkb::addClassDefinition(std::string const& text, ClassList& classes)
{
    if (text.empty()) return;
    size_t const colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return;
    size_t b = colon + 1;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    classes.emplace_back(text.substr(0, colon), text.substr(b));
}

// The class "_A" with content "A' Aacute" is written as "@_A = [A Aacute];". A name that already
// starts with @ gets no second one, and classes without a name or content are left out.
void ImportYkb::addClassesToFea(ClassList const& classes, std::ostream& out)
{
    int replaced = 0;
    for (auto const& c : classes) {
        if (c.first.empty() || c.second.empty()) continue;
        std::list<std::string> names;
        bool key = false;
        parseClass(c.second, names, key);
        out << (c.first[0] == '@' ? "" : "@") << c.first << " = [";
        bool first = true;
        for (std::string const& n : names) {
            if (!first) out << ' ';
            first = false;
            // A name the checker rejects is replaced by a numbered placeholder. The counter runs
            // on across all classes of the call, so no number is used twice.
            if (otl::FeaChecker::isFeaSyntaxCorrectGlyphName(n))
                out << n;
            else
                out << "_nonexistentGlyph" << replaced++ << ' ';
        }
        out << "];\n";
    }
}

bool ImportYkb::getClasses(ClassList& classes)
{
    classes.clear();
    if (!readHeader()) return false;
    std::string last;
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        // The result follows the text of the last class record read, not the size of the list.
        if (tag == FontInfoEnd || tag == FontEnd || tag == FileEnd) return !last.empty();
        if (tag == ClassDefinition && length > 0) {
            if (!readText(length, last, false)) return false;
            addClassDefinition(last, classes);
        } else if (!in_.skip(length)) {
            return false;
        }
        // A stream that stops being good after a record counts as the end, so the classes gathered
        // so far still stand.
        if (!stream_->good()) return !last.empty();
    }
}

// Unpacks a count followed by name, flags and one more integer per entry. Names are checked
// against classes_, so all class definitions must have been read before.
void ImportYkb::applyClassFlags()
{
    OwnedPacked bytes;
    bytes.init(unsigned(classFlags_.size()));
    std::copy(classFlags_.begin(), classFlags_.end(), bytes.data);
    PackedIn pa(bytes, uint32_t(classFlags_.size()));
    int const count = pa.integer();
    for (int i = 0; i < count && !pa.past(); ++i) {
        std::string const name = pa.string();
        int const flags = pa.integer();
        // Read only to bring the cursor to the next entry.
        pa.integer();
        // Only known classes whose name is an underscore plus at least one more character count as
        // kerning classes.
        if (name.size() < 2 || name[0] != '_' || !findClass(classes_, name)) continue;
        std::list<std::string>* list = nullptr;
        // Both bits together are tested first, since each single-bit test would match them too.
        // With neither bit set the class joins no list.
        if ((flags & 0xC00) == 0xC00)
            list = &both_;
        else if (flags & 0x400)
            list = &first_;
        else if (flags & 0x800)
            list = &second_;
        if (list && !contains(*list, name)) list->push_back(name);
    }
}

// Works in a fixed order: metric expressions, kerning groups, pairs, then feature classes. The
// pairs need the group ids, and the last step needs the names used by the first two. A negative
// index also fills the kerning of the masters.
void ImportYkb::makeClasses(int index)
{
    // Metrics classes.
    std::list<std::string> metricsNames;
    if (!metricsClasses_.empty()) {
        OwnedPacked bytes;
        bytes.init(unsigned(metricsClasses_.size()));
        std::copy(metricsClasses_.begin(), metricsClasses_.end(), bytes.data);
        PackedIn pa(bytes, uint32_t(metricsClasses_.size()));
        font_->rebuildMaps();
        int const count = pa.integer();
        for (int i = 0; i < count && !pa.past(); ++i) {
            std::string const name = pa.string();
            int const offset = pa.integer();
            int const flags = pa.integer();
            pa.integer();
            std::string const* content = name.size() >= 2 ? findClass(classes_, name) : nullptr;
            if (!content) continue;
            // Noted before the checks below, so a metrics class that yields no expression is still
            // kept out of the feature classes.
            metricsNames.push_back(name);
            std::list<std::string> names;
            bool key = false;
            // An expression needs a marked key glyph and at least one other member to apply it to.
            if (parseClass(*content, names, key) < 2 || !key) continue;
            ts::Glyph* keyGlyph = font_->findName(names.front());
            if (!keyGlyph || !hasOutline(*keyGlyph)) continue;
            double const W = keyGlyph->layerAdvanceWidth("");
            ts::Rect const box = outlineBox(*keyGlyph);
            double const L = box.empty ? 0 : box.left;
            double const R = box.empty ? 0 : box.right;
            // An offset of 10 gives "+10", -10 gives "-10" and 0 gives nothing. Widening to 64
            // bits first keeps the negation of the lowest int from overflowing.
            std::string const suffix =
                offset > 0 ? "+" + std::to_string(offset) : offset < 0 ? "-" + std::to_string(-int64_t(offset)) : "";
            // With flag 2 set, a class with a non-zero offset gets no expressions.
            if (offset != 0 && (flags & 2)) continue;
            std::string const expression = "=" + names.front() + suffix;
            for (auto it = std::next(names.begin()); it != names.end(); ++it) {
                ts::Glyph* g = font_->findName(*it);
                if (!g || !hasOutline(*g)) continue;
                double const w = g->layerAdvanceWidth("");
                ts::Rect const b = outlineBox(*g);
                double const l = b.empty ? 0 : b.left;
                double const r = b.empty ? 0 : b.right;
                // An expression is stored only where the glyph already agrees to within one unit.
                // With a key edge at 50 and offset 10, a glyph edge at 60.4 gets "=A+10" for key
                // A, while one at 58 keeps its own value.
                if ((flags & 0x400) && std::fabs(L + offset - l) < 1) g->info["lsb"] = expression;
                // The right sidebearing is the advance less the right edge: a key of width 600
                // with its edge at 550 has 50, and with offset 10 matches glyphs near 60.
                if ((flags & 0x800) && std::fabs(W - R + offset - (w - r)) < 1) g->info["rsb"] = expression;
                if ((flags & 0x1000) && std::fabs(W + offset - w) < 1) g->info["advance"] = expression;
            }
        }
    }

    // Kerning classes to kerning groups.
    std::map<std::string, unsigned> keyBoth, keyFirst, keySecond;
    // Filled by group id here and read when the pairs are turned round for right-to-left text.
    std::map<unsigned, bool> rtlGroups;
    std::list<std::string> kerningNames;
    struct Kind {
        std::list<std::string> const* names;
        std::map<std::string, unsigned>* keys;
        ts::KerningGroupMode mode;
        // Used once a member is right-to-left: the first class of a pair then becomes a right
        // group and the second a left one, in step with the swap of the pairs below.
        ts::KerningGroupMode rtlMode;
    } const kinds[] = {{&both_, &keyBoth, ts::KerningBoth, ts::KerningBoth},
                       {&first_, &keyFirst, ts::KerningLeft, ts::KerningRight},
                       {&second_, &keySecond, ts::KerningRight, ts::KerningLeft}};
    for (Kind const& kind : kinds)
        for (std::string const& name : *kind.names) {
            std::string const* content = findClass(classes_, name);
            std::list<std::string> names;
            bool key = false;
            // A class for both sides must have a marked key. A one-sided class may do without, and
            // its first name then serves as the main glyph.
            if (!content || parseClass(*content, names, key) < 1 || (kind.mode == ts::KerningBoth && !key)) continue;
            kerningNames.push_back(name);
            std::list<unsigned> ids;
            bool rtl = false;
            for (std::string const& n : names) {
                // Names without an id are left out of the group, yet their direction still counts;
                // one right-to-left member decides for the whole group.
                if (unsigned id = otl::_names.id(n)) ids.push_back(id);
                if (ts::get_direction_name(n) == ts::tdRightToLeft) rtl = true;
            }
            ts::KerningGlyphGroup* group = font_->kerning.groups.addGroup(name, ids, rtl ? kind.rtlMode : kind.mode);
            if (!group) continue;
            rtlGroups[group->nameId] = rtl;
            // The main glyph is also the lookup key: a pair naming this glyph is later taken to
            // mean its group.
            group->setMainGlyph(names.front());
            (*kind.keys)[names.front()] = group->nameId;
        }
    // The masters get the finished groups before any pair is added, because their pairs refer to
    // the same group ids.
    if (index < 0)
        for (ts::Kerning& k : font_->masterKernings) k.groups = font_->kerning.groups;

    // Pairs.
    std::map<unsigned, ts::TextDirection> directions;
    // Directions are remembered per glyph id, so each name is examined once however many pairs use
    // it.
    auto glyphRtl = [&](unsigned id) {
        auto it = directions.find(id);
        if (it == directions.end()) it = directions.emplace(id, ts::get_direction_name(otl::_names.name(id))).first;
        return it->second == ts::tdRightToLeft;
    };
    bool const hadPairs = !pairs_.empty();
    for (YkbKerningPair const& p : pairs_) {
        // Pairs refer to glyphs by slot number; a number out of range, an empty slot or a pair
        // without a value is passed over.
        if (p.left >= slots_.size() || p.right >= slots_.size() || !slots_[p.left] || !slots_[p.right] ||
            !p.has_value())
            continue;
        std::string const& left = slots_[p.left]->name;
        std::string const& right = slots_[p.right]->name;
        // Finds what a glyph stands for: the group it leads on both sides, else the group it leads
        // on this side, else the glyph alone. If A leads a first-side group, the pair A V becomes
        // that group against V.
        auto side = [&](std::string const& name, std::map<std::string, unsigned> const& own) {
            using Keys = std::map<std::string, unsigned>;
            for (Keys const* keys : std::initializer_list<Keys const*>{&keyBoth, &own}) {
                auto it = keys->find(name);
                if (it != keys->end() && it->second != 0) return ts::KerningObject(ts::groupMode, it->second);
            }
            return ts::KerningObject(ts::glyphMode, otl::_names.id(name));
        };
        ts::KerningObject a = side(left, keyFirst);
        ts::KerningObject b = side(right, keySecond);
        if (a.id == 0 || b.id == 0) continue;
        auto isRtl = [&](ts::KerningObject const& o) { return o.isGroup() ? rtlGroups[o.id] : glyphRtl(o.id); };
        // One right-to-left side is enough to swap the pair.
        if (isRtl(a) || isRtl(b)) std::swap(a, b);
        font_->kerning.appendKerningValue(a, b, p.value);
        // A pair may carry more or fewer values than there are masters; only the positions present
        // in both are stored.
        if (index < 0)
            for (size_t m = 0; m < p.values.size() && m < font_->masterKernings.size(); ++m)
                font_->masterKernings[m].appendKerningValue(a, b, p.values[m]);
    }

    // Feature classes: every class that is neither a metrics class nor, unless the kerning was also
    // kept as a kern feature, a kerning class.
    otl::LayoutFea* fea = font_->getLayoutFea();
    bool const kernFeature = hadPairs && fea && fea->hasFeature("kern");
    for (auto const& c : classes_) {
        if (contains(metricsNames, c.first)) continue;
        if (contains(kerningNames, c.first) && !kernFeature) continue;
        std::list<std::string> members;
        bool key = false;
        parseClass(c.second, members, key);
        std::list<unsigned> ids;
        for (std::string const& n : members)
            if (unsigned id = otl::_names.id(n)) ids.push_back(id);
        // Without a layout object no class is added. Only a marked key becomes the main glyph
        // here, unlike for one-sided kerning classes.
        if (ts::GlyphGroup* g = fea ? fea->addGroup(c.first, ids, 0) : nullptr)
            if (key) g->setMainGlyph(members.front());
    }
}

// Compiling and storing the text are separate steps, each with its own catch, so a failed
// compilation does not prevent the text from being kept.
void ImportYkb::makeFeatures()
{
    if (!hadFeatureText_) return;
    otl::LayoutFea* fea = font_->getLayoutFea();
    if (!fea) return;
    if (options.compileFeatures) {
        // The classes the feature code uses stand in the class records, not in the text.
        std::ostringstream code;
        if (!classes_.empty()) addClassesToFea(classes_, code);
        code << featureText_;
        try {
            otl::FeaErrorDescription description;
            std::list<std::string> missing;
            fea->compileCustomFeaText(style_->names.ffn, code.str(), description, missing, false, false);
        } catch (...) {
            // A feature text that does not compile is still kept as text.
        }
    }
    try {
        fea->setFeaText(featureText_);
        if (!fea->hasFeature("kern")) return;
        ClassList kerning;
        // Collected in the order both, first, second; names without a definition are left out.
        for (std::list<std::string> const* list : {&both_, &first_, &second_})
            for (std::string const& name : *list)
                if (std::string const* content = findClass(classes_, name)) kerning.emplace_back(name, *content);
        if (kerning.empty()) return;
        std::ostringstream statements;
        addClassesToFea(kerning, statements);
        std::ostringstream dump;
        fea->dumpFeature("kern", dump, false);
        std::string text = dump.str();
        // The class statements go in after the first line break that follows the opening brace, so
        // they stand inside the feature block. A dump without such a line is left as it is.
        size_t const brace = text.find('{');
        size_t const line = brace == std::string::npos ? std::string::npos : text.find('\n', brace);
        if (line == std::string::npos) return;
        text.insert(line + 1, statements.str());
        fea->setFeatureText("kern", text);
    } catch (...) {
        // Storing the text never fails the read.
    }
}

} // namespace ykb
