// The SFD record tree: defaults, release and look-up of glyphs by name, Unicode value or CID.
#include "tessaron/sfd/SfdRecords.h"

#include "tessaron/sfd/CidMap.h"
#include "tessaron/sfd/MMSet.h"

#include "tessaron/core/Glyph.h"

#include <cstring>
#include <ctime>

namespace fontforge_sfd {

// Gives the records their starting values, finds glyphs in them and takes them apart again.
// Ownership runs downwards: a font frees its glyphs, deleting a glyph destroys its layers, and a
// layer frees its chain of contours, which is why a moved-from layer has to let go of that chain.
// A look-up goes from SFGetChar through SFCIDFindCID, which may ask a CID map, to SFFindGID; no
// match is -1 or null. In a CID-keyed font the number found is then tried in the subfonts of the
// master.
SfdLayer::SfdLayer(SfdLayer&& o) noexcept
    : background(o.background), quadratic(o.quadratic), fill_enabled(o.fill_enabled),
      stroke_enabled(o.stroke_enabled), fill_first(o.fill_first), fill_brush(std::move(o.fill_brush)),
      stroke_pen(std::move(o.stroke_pen)), contours(o.contours), images(std::move(o.images)),
      guidelines(std::move(o.guidelines)), script_data(std::move(o.script_data)),
      script_data_has_lists(o.script_data_has_lists) {
    // Both layers hold the same chain at this point; without the reset the source's destructor
    // would free contours that the new layer has taken.
    o.contours = nullptr;
}

SfdLayer& SfdLayer::operator=(SfdLayer&& o) noexcept {
    // A self-move has to skip the body, since its first step frees the very chain that would then
    // be taken over.
    if (this != &o) {
        SplinePointListsFree(contours);
        background = o.background;
        quadratic = o.quadratic;
        fill_enabled = o.fill_enabled;
        stroke_enabled = o.stroke_enabled;
        fill_first = o.fill_first;
        fill_brush = std::move(o.fill_brush);
        stroke_pen = std::move(o.stroke_pen);
        contours = o.contours;
        o.contours = nullptr;
        images = std::move(o.images);
        guidelines = std::move(o.guidelines);
        script_data = std::move(o.script_data);
        script_data_has_lists = o.script_data_has_lists;
    }
    return *this;
}

SfdLayer::~SfdLayer() {
    SplinePointListsFree(contours);
}

SplineFont::~SplineFont() {
    SplineFontFree();
}

// Leaves freed pointers null and their containers empty, so the destructor can run it again after
// an explicit call. Names and metrics keep their values, so it does not reset a font for reuse.
void SplineFont::SplineFontFree() {
    for (ts::Glyph* g : converted_glyphs)
        delete g;
    converted_glyphs.clear();
    encoding_map.reset();
    if (mm) {
        MMSet* set = mm;
        mm = nullptr;
        // Masters and the default font live inside the set; only the font that read the set frees it.
        bool inside = &set->normal == this;
        // `normal` is part of the set itself, so it is compared by address. For a font inside the
        // set, freeing the set here would destroy the font while its own release is running.
        for (const auto& inst : set->instances)
            inside = inside || inst.get() == this;
        if (!inside)
            MMSetFree(set);
    }
    for (SplineChar* sc : glyphs)
        SplineCharFree(sc);
    glyphs.clear();
    glyph_count = glyph_max = 0;
    SplinePointListsFree(grid.contours);
    // `grid` is a layer with its own destructor, which would free the chain a second time if the
    // pointer stayed.
    grid.contours = nullptr;
    gpos_lookups.clear();
    gsub_lookups.clear();
    state_machines.clear();
    kern_classes.clear();
    vkern_classes.clear();
    contextual_lookups.clear();
    subfonts.clear();
    while (bitmaps) {
        BDFFont* next = bitmaps->next;
        BDFFontFree(bitmaps);
        bitmaps = next;
    }
}

// Adds what the member initialisers lack: two layer records, the time stamps and the background
// flag of `grid`. It frees nothing, so glyphs already in the font stay.
void SplineFontEmpty(SplineFont& font) {
    font.style_map = -1;
    font.fs_type = -1;
    font.top_encoding = -1;
    font.mac_style = -1;
    font.sfnt_revision = 0x44445555;
    font.woff_major = font.woff_minor = 0x4455;
    font.win_ascent_is_offset = font.win_descent_is_offset = true;
    font.typo_ascent_is_offset = font.typo_descent_is_offset = true;
    font.hhead_ascent_is_offset = font.hhead_descent_is_offset = true;
    // The field has exactly four bytes and no room for a terminator, so a string copy would write
    // past it.
    std::memcpy(font.os2_vendor, "PfEd", 4);
    font.creation_time = font.modification_time = static_cast<int64_t>(std::time(nullptr));
    font.layer_count = 2;
    font.layer_infos.clear();
    font.layer_infos.resize(2);
    font.layer_infos[0].name = "Back";
    font.layer_infos[0].background = true;
    font.layer_infos[1].name = "Fore";
    font.grid.background = true;
}

// Negative sizes count as zero. -1 marks an unused entry in both directions, and the counts come
// from the vectors: (256, 100) gives enc_count and enc_max 256 and back_max 100.
std::unique_ptr<EncMap> EncMapNew(int enc_count, int back_max, const Encoding* encoding) {
    auto map = std::make_unique<EncMap>();
    map->map.assign(size_t(enc_count > 0 ? enc_count : 0), -1);
    map->backmap.assign(size_t(back_max > 0 ? back_max : 0), -1);
    map->enc_count = map->enc_max = int32_t(map->map.size());
    map->back_max = int32_t(map->backmap.size());
    map->encoding = encoding;
    return map;
}

std::unique_ptr<EncMap> EncMap1to1(int n) {
    auto map = EncMapNew(n, n, CustomEncoding());
    for (int i = 0; i < map->enc_count; ++i)
        map->map[size_t(i)] = map->backmap[size_t(i)] = i;
    return map;
}

// Rotates the hash left by three bits for each byte, mixes in the byte less 33, then folds the
// halves and reduces to 0..256. "A" gives 32; "AB" gives (32 << 3) ^ 33 = 289, and 289 % 257 is 32
// again, so equal hashes do not mean equal names.
unsigned hashname(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = ((h << 3) | (h >> 29)) ^ uint32_t(uint8_t(*p - 33));
    const uint32_t v = (h & 0xffff) ^ (h >> 16);
    return v % 257;
}

// -1 is compared like any other value and matches a glyph that has no Unicode value, so a caller
// looking for a character has to exclude it first, as SFFindGID does.
bool SCUniMatch(const SplineChar* sc, int unicode) {
    if (!sc)
        return false;
    if (sc->unicode == unicode)
        return true;
    for (const altuni& a : sc->alt_unicodes)
        if (a.unicode == unicode)
            return true;
    return false;
}

// The name is tried only after the Unicode value has failed. The Unicode search covers this font's
// own glyphs and returns the slot; the name search can also enter subfonts and returns the
// glyph_index stored in the record.
int SFFindGID(SplineFont* font, int unicode, const char* name) {
    if (!font)
        return -1;
    if (unicode != -1)
        for (size_t i = 0; i < font->glyphs.size(); ++i)
            if (SCUniMatch(font->glyphs[i], unicode))
                return int(i);
    if (name) {
        // The lowest index wins, as in a bucket list built from the highest index down.
        const std::vector<SplineFont*> fonts = [font] {
            std::vector<SplineFont*> f;
            // Subfonts are listed last to first, so a name present in several of them is answered
            // by the last one.
            if (font->subfont_count > 0)
                for (auto it = font->subfonts.rbegin(); it != font->subfonts.rend(); ++it)
                    f.push_back(it->get());
            else
                f.push_back(font);
            return f;
        }();
        for (SplineFont* f : fonts)
            for (SplineChar* sc : f->glyphs)
                if (sc && sc->name == name)
                    return sc->glyph_index;
    }
    return -1;
}

int SFCIDFindCID(SplineFont* font, int unicode, const char* name) {
    if (!font)
        return -1;
    if (font->cid_master || font->subfont_count > 0) {
        SplineFont* cid = font->cid_master ? font->cid_master : font;
        const cidmap* map = FindCidMap(cid->cid_registry.c_str(), cid->cid_ordering.c_str(), cid->cid_supplement, cid);
        const int found = NameUni2CID(map, unicode, name);
        if (found != -1)
            return found;
        // Moving up to the master lets the search below cover the sibling subfonts too.
        font = cid;
    }
    if (font->subfont_count == 0 && !font->cid_master)
        return SFFindGID(font, unicode, name);
    for (auto& sub : font->subfonts) {
        const int found = SFFindGID(sub.get(), unicode, name);
        if (found != -1)
            return found;
    }
    return -1;
}

// Returns the index of a subfont, not of a glyph. The first pass wants a glyph worth outputting
// and the second accepts any record, so a bare placeholder in subfont 0 does not hide a usable
// glyph in subfont 2.
int SFHasCID(SplineFont* font, int cid) {
    if (!font || cid < 0)
        return -1;
    SplineFont* master = font->cid_master ? font->cid_master : font;
    for (size_t i = 0; i < master->subfonts.size(); ++i) {
        SplineFont* sub = master->subfonts[i].get();
        if (cid < sub->glyph_count && size_t(cid) < sub->glyphs.size() && SCWorthOutputting(sub->glyphs[size_t(cid)]))
            return int(i);
    }
    for (size_t i = 0; i < master->subfonts.size(); ++i) {
        SplineFont* sub = master->subfonts[i].get();
        if (size_t(cid) < sub->glyphs.size() && sub->glyphs[size_t(cid)])
            return int(i);
    }
    return -1;
}

SplineChar* SFGetChar(SplineFont* font, int unicode, const char* name) {
    if (!font)
        return nullptr;
    std::string n;
    if (name) {
        // Leading blanks and everything from the first parenthesis on are dropped: " A(x)" is
        // looked up as "A".
        while (*name == ' ' || *name == '\t')
            ++name;
        n = name;
        const size_t p = n.find('(');
        if (p != std::string::npos)
            n.resize(p);
    }
    const int gid = SFCIDFindCID(font, unicode, name ? n.c_str() : nullptr);
    if (gid < 0)
        return nullptr;
    // A match by name yields a stored glyph_index, which need not be a slot of this vector, hence
    // the bounds check.
    if (font->subfont_count == 0 && !font->cid_master)
        return size_t(gid) < font->glyphs.size() ? font->glyphs[size_t(gid)] : nullptr;
    SplineFont* master = font->cid_master ? font->cid_master : font;
    for (auto& sub : master->subfonts)
        if (size_t(gid) < sub->glyphs.size() && SCWorthOutputting(sub->glyphs[size_t(gid)]))
            return sub->glyphs[size_t(gid)];
    for (auto& sub : master->subfonts)
        if (size_t(gid) < sub->glyphs.size() && sub->glyphs[size_t(gid)])
            return sub->glyphs[size_t(gid)];
    return nullptr;
}

// The first of several tables with the same tag wins. The pointer leads into a std::list, so it
// survives the adding or removal of other tables.
TtfTable* SFFindTable(SplineFont* font, uint32_t tag) {
    for (TtfTable& t : font->tt_tables)
        if (t.tag == tag)
            return &t;
    return nullptr;
}

// Sets only the fields below; contours, images, gradients and patterns stay, so it does not empty
// a used layer.
void LayerDefault(SfdLayer* layer) {
    layer->fill_brush.color = layer->stroke_pen.brush.color = 0xfffffffe;
    layer->fill_brush.opacity = layer->stroke_pen.brush.opacity = 1;
    layer->stroke_pen.stroke_width = 10;
    layer->stroke_pen.line_join = 1;
    layer->stroke_pen.line_cap = 1;
    layer->fill_enabled = true;
    layer->fill_first = true;
    layer->stroke_pen.transform[0] = layer->stroke_pen.transform[3] = 1;
    layer->stroke_pen.transform[1] = layer->stroke_pen.transform[2] = 0;
}

SplineChar* SplineCharCreate(int layer_count) {
    auto* sc = new SplineChar;
    if (layer_count < 0)
        layer_count = 0;
    sc->layers.resize(size_t(layer_count));
    for (SfdLayer& l : sc->layers)
        LayerDefault(&l);
    sc->layer_count = layer_count;
    return sc;
}

SplineChar* SFSplineCharCreate(SplineFont* font) {
    if (!font) {
        SplineChar* sc = SplineCharCreate(2);
        sc->layers[0].background = true;
        return sc;
    }
    SplineChar* sc = SplineCharCreate(font->layer_count);
    // The two lengths can differ; layers beyond the last LayerInfo keep their default flags and
    // count as foreground.
    for (size_t i = 0; i < sc->layers.size() && i < font->layer_infos.size(); ++i) {
        sc->layers[i].background = font->layer_infos[i].background;
        sc->layers[i].quadratic = font->layer_infos[i].quadratic;
    }
    sc->parent_font = font;
    return sc;
}

void SplineCharFree(SplineChar* sc) {
    delete sc;
}

void SplinePointFree(SplinePoint* sp) {
    delete sp;
}

// Follows next_spline from the first point. An open contour ends at a point without a next
// segment, a closed one on returning to the first point, and a lone point has no segment to
// follow. The list record itself survives, with its `next_list` intact.
void SplinePointsFree(SplinePointList* contour) {
    if (!contour || !contour->first_point)
        return;
    SplinePoint* first = contour->first_point;
    bool hadSegments = false;
    Spline* firstSpline = first->next_spline;
    for (Spline* s = firstSpline; s;) {
        hadSegments = true;
        SplinePoint* to = s->to_point;
        Spline* next = to ? to->next_spline : nullptr;
        // The first point is needed for the comparisons until the loop ends, so it is freed after
        // it.
        if (to != first)
            SplinePointFree(to);
        delete s;
        if (next == firstSpline || to == first)
            break;
        s = next;
    }
    (void)hadSegments;
    SplinePointFree(first);
    contour->first_point = contour->last_point = nullptr;
}

void SplinePointListFree(SplinePointList* contour) {
    if (!contour)
        return;
    SplinePointsFree(contour);
    delete contour;
}

void SplinePointListsFree(SplinePointList* contours) {
    while (contours) {
        SplinePointList* next = contours->next_list;
        SplinePointListFree(contours);
        contours = next;
    }
}

// Only the background flags are examined, so a foreground layer counts even when it holds no
// contours.
int SCDrawsSomething(const SplineChar* sc) {
    if (!sc || sc->layers.empty())
        return false;
    for (const SfdLayer& l : sc->layers)
        if (!l.background)
            return true;
    return false;
}

// A glyph with nothing but background layers still counts once its width is set, or when it has
// anchors or dependents.
int SCWorthOutputting(const SplineChar* sc) {
    if (!sc)
        return false;
    return SCDrawsSomething(sc) || sc->width_set || !sc->anchor_points.empty() || sc->composition_unit ||
           !sc->dependents.empty();
}

} // namespace fontforge_sfd
