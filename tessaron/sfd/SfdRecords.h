// The SFD record tree: plain records that mirror the text of an SFD file before it becomes a font.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/sfd/BDFFont.h"
#include "tessaron/sfd/Encoding.h"
#include "tessaron/sfd/SfdLookups.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace ts {
// Holds a font as read, in open records that other code fills and links step by step. SplineFont
// owns the glyphs, lookups, subfonts and strikes, SplineChar owns its layers and per-glyph tables,
// and SfdLayer owns its contours. Links such as a glyph's parent font or a kerning pair's target
// are borrowed pointers, and several start out null beside a name or index that identifies the
// target. Counts stored next to vectors do not follow them, so code that resizes a vector must
// also set its count.
class Glyph;
}

namespace fontforge_sfd {

struct SplineFont;
struct MMSet;
struct SplineChar;
struct Spline;
struct lookup_subtable;

using HintMask = unsigned char[12];

struct BasePoint {
    double x = 0;
    double y = 0;
};

struct Spline1D {
    double a = 0, b = 0, c = 0, d = 0;
};

// The numbers are fixed because `point_type` stores them as a plain integer; a new point is a
// pt_curve.
enum SplinePointKind { pt_curve = 0, pt_corner = 1, pt_tangent = 2, pt_hvcurve = 3 };

struct SplinePoint {
    BasePoint position;
    BasePoint next_control;
    BasePoint prev_control;
    // A new point counts as having no control points; code that sets a control position has to
    // clear the matching flag as well.
    bool no_next_control = true;
    bool no_prev_control = true;
    bool next_control_default = false;
    bool prev_control_default = false;
    bool selected = false;
    int32_t point_type = pt_curve;
    bool round_x = false;
    bool round_y = false;
    bool not_interpolated = false;
    int16_t tt_point_index = -2;
    uint16_t next_control_tt_index = 0xfffe;
    // Segments and points alternate along a contour: this segment's `to_point` is the next point.
    // Null ends an open contour, and SplinePointsFree relies on this link to reach everything it
    // must free.
    Spline* next_spline = nullptr;
    Spline* prev_spline = nullptr;
    // Null means that the point has no mask of its own. The 12 bytes, the size of a HintMask, give
    // 96 bits.
    std::unique_ptr<std::array<unsigned char, 12>> hint_mask;
    std::string point_name;
};

// A segment refers to its two end points without owning them; deleting one alone leaves the
// points' links to it dangling.
struct Spline {
    bool is_linear = false;
    bool is_quadratic_poly = false;
    bool known_curved = false;
    bool known_linear = false;
    bool is_order2 = false;
    bool extrema_accepted = false;
    SplinePoint* from_point = nullptr;
    SplinePoint* to_point = nullptr;
    Spline1D coef[2];
};

struct SpiroPoint {
    double x = 0;
    double y = 0;
    char type = 0;
};

// One contour; points and segments are owned and released with SplinePointListFree.
struct SplinePointList {
    // In a closed contour the segments lead back to this point. Null means an empty contour, for
    // which SplinePointsFree has nothing to do.
    SplinePoint* first_point = nullptr;
    SplinePoint* last_point = nullptr;
    // SplinePointListFree ignores this link and SplinePointListsFree follows it, so a contour has
    // to be unlinked from its chain before it is freed alone.
    SplinePointList* next_list = nullptr;
    std::vector<SpiroPoint> spiro_points;
    bool is_clip_path = false;
    int32_t start_offset = 0;
    std::string contour_name;
};

// Opacity starts at 0, so a stop that is given only an offset and a colour stays fully
// transparent.
struct GradStopsElem {
    double offset = 0;
    uint32_t color = 0;
    double opacity = 0;
};

struct SfdGradient {
    BasePoint start_point;
    BasePoint end_point;
    double radius = 0;
    int32_t spread = 0;
    // Kept beside `stops` and not derived from it; both must be changed together.
    int32_t stop_count = 0;
    std::vector<GradStopsElem> stops;
    bool is_set = false;
};

struct SfdPattern {
    std::string pattern_glyph;
    double pattern_width = 0;
    double pattern_height = 0;
    // The identity in the usual six-number affine form: a unit matrix followed by a zero offset.
    double pattern_transform[6] = {1, 0, 0, 1, 0, 0};
    // Tells a pattern that was given from the default one, whose fields are valid values too.
    bool is_set = false;
};

// A new brush has opacity 0. LayerDefault raises it to 1 for the fill and for the stroke of a
// layer.
struct SfdBrush {
    uint32_t color = 0;
    float opacity = 0;
    SfdPattern pattern;
    SfdGradient gradient;
};

struct SfdPen {
    SfdBrush brush;
    uint8_t line_join = 0;
    uint8_t line_cap = 0;
    float stroke_width = 0;
    // All zeros would collapse the pen to a point. LayerDefault writes the identity 1, 0, 0, 1, so
    // a pen created elsewhere needs its own transform.
    double transform[4] = {0, 0, 0, 0};
    unsigned char dash_pattern[8] = {0};
};

struct ImageListElem {
    ts::Bitmap bitmap;
    double x_offset = 0;
    double y_offset = 0;
    double x_scale = 1;
    double y_scale = 1;
};

struct GuidelineSetElem {
    std::string name;
    std::string identifier;
    double x = 0;
    double y = 0;
    double angle = 0;
    int32_t color = 0;
    int32_t flags = 0;
};

// Owns its contour chain through a raw pointer and frees it in the destructor, so a layer can be
// moved but not copied.
struct SfdLayer {
    bool background = false;
    bool quadratic = false;
    bool fill_enabled = false;
    bool stroke_enabled = false;
    bool fill_first = false;
    SfdBrush fill_brush;
    SfdPen stroke_pen;
    // Head of the owned chain. A chain that is replaced must be freed first, and one that is
    // handed to another owner must be set to null here.
    SplinePointList* contours = nullptr;
    std::vector<ImageListElem> images;
    std::list<GuidelineSetElem> guidelines;
    std::string script_data;
    int32_t script_data_has_lists = 0;

    SfdLayer() = default;
    SfdLayer(const SfdLayer&) = delete;
    SfdLayer& operator=(const SfdLayer&) = delete;
    // SplineChar keeps its layers in a std::vector, which has to move them when it grows because
    // copying is deleted.
    SfdLayer(SfdLayer&& o) noexcept;
    SfdLayer& operator=(SfdLayer&& o) noexcept;
    ~SfdLayer();
};

// Held by value in some records and by pointer in others: there an absent table shows as empty
// `corrections`, here as a null pointer. One correction fits -128 to 127.
struct DeviceTable {
    uint16_t first_ppem = 0;
    uint16_t last_ppem = 0;
    std::vector<int8_t> corrections;
};

struct HintInterval {
    double begin = 0;
    double end = 0;
};

struct DStemInfo {
    BasePoint left_edge;
    BasePoint right_edge;
    BasePoint unit;
    std::vector<HintInterval> intervals;
};

// Both ends point at points of the glyph's contours and own nothing, so they dangle once those
// contours are freed or replaced.
struct MinimumDistance {
    SplinePoint* first = nullptr;
    SplinePoint* second = nullptr;
    bool x_axis = false;
    bool done = false;
};

struct AnchorClass {
    std::string class_name;
    // Borrowed link to a subtable kept with the font's lookups; null while the class has none.
    lookup_subtable* subtable = nullptr;
    uint32_t feature_tag = 0;
    int16_t script_lang_index = 0;
    uint8_t class_type = 0;
    uint16_t class_flags = 0;
    uint16_t merge_with = 0xffff;
    bool has_bases = false;
    bool has_ligatures = false;
};

// AnchorPoint stores these numbers in `kind`, where the default 0 is at_mark.
enum AnchorKind { at_mark = 0, at_basechar = 1, at_baselig = 2, at_basemark = 3, at_centry = 4, at_cexit = 5 };

struct AnchorPoint {
    // Borrowed; the classes live in the font's `anchor_classes`, a list, so adding a class does
    // not move the others.
    AnchorClass* anchor_class = nullptr;
    BasePoint position;
    DeviceTable x_device;
    DeviceTable y_device;
    uint32_t kind = 0;
    // Needed because the default `tt_point` of 0 cannot be told from point number 0.
    bool has_tt_point = false;
    uint16_t tt_point = 0;
    int16_t lig_index = 0;
};

// A further Unicode value of a glyph. SCUniMatch compares `unicode` alone, so an entry with a
// variation selector also answers a search for its plain value.
struct altuni {
    int32_t unicode = -1;
    int32_t variation_selector = -1;
    int32_t fid = 0;
};

// Values kept for the MATH writer.
struct GlyphVariantPart {
    std::string component;
    bool is_extender = false;
    int16_t start_connector = 0;
    int16_t end_connector = 0;
    int16_t full_advance = 0;
};

struct glyphvariants {
    std::string variants;
    int16_t italic_correction = 0;
    std::unique_ptr<DeviceTable> italic_correction_device;
    std::vector<GlyphVariantPart> parts;
};

struct mathkernvertex {
    struct Entry {
        int16_t height = 0;
        int16_t kern = 0;
        // A null device means no table for this value. The pointers make an entry movable but not
        // copyable.
        std::unique_ptr<DeviceTable> height_device;
        std::unique_ptr<DeviceTable> kern_device;
    };
    std::vector<Entry> entries;
};

struct mathkern {
    mathkernvertex corners[4];
};

// Baseline data of one axis (BASE): its baseline tags and, per script, the default baseline, the
// positions and the extents of its languages and their features.
struct baselangextent {
    uint32_t lang = 0;
    int16_t max_coord = 0;
    int16_t min_coord = 0;
    // Features reuse the type of their language, one level further down, so code that walks an
    // extent can call itself for them.
    std::list<baselangextent> features;
};

struct basescript {
    uint32_t script = 0;
    int32_t default_baseline = 0;
    std::vector<int16_t> baseline_positions;
    std::list<baselangextent> langs;
};

struct Base {
    // Stored separately from `baseline_tags`; a change to the tags has to update it.
    int32_t baseline_count = 0;
    std::vector<uint32_t> baseline_tags;
    std::list<basescript> scripts;
};

// Justification data (JSTF) of one script. A priority holds six lookup lists, by lookup name, in
// the order enable shrink, disable shrink, max shrink, enable extend, disable extend, max extend.
struct jstf_prio {
    std::vector<std::string> lists[6];
};

struct jstf_lang {
    uint32_t lang = 0;
    // Stored separately from `prios` and to be kept equal to its size.
    int32_t prio_count = 0;
    std::vector<jstf_prio> prios;
};

struct Justify {
    uint32_t script = 0;
    std::string extenders;
    std::list<jstf_lang> langs;
};

// The font-wide MATH constants in the order of the MathConstants table, MinConnectorOverlap last;
// the 51 constants that take a device table have one slot each in `devices` (the others stay null).
constexpr int kMathConstantCount = 57;
struct MathConstants {
    int16_t values[kMathConstantCount] = {0};
    std::unique_ptr<DeviceTable> devices[kMathConstantCount];
};

struct ValDevTab {
    DeviceTable x_adjust;
    DeviceTable y_adjust;
    DeviceTable x_advance_adjust;
    DeviceTable y_advance_adjust;
};

struct PSTValues {
    int16_t x_placement = 0;
    int16_t y_placement = 0;
    int16_t x_advance = 0;
    int16_t y_advance = 0;
    // Four device tables would weigh down each value record, so they are allocated only when
    // needed and null stands for none.
    std::unique_ptr<ValDevTab> value_devices;
};

// Numbering starts at 1, so the initial `kind` of 0 in a PST is none of these.
enum PSTKind { pst_position = 1, pst_pair = 2, pst_substitution = 3, pst_alternate = 4, pst_multiple = 5,
               pst_ligature = 6, pst_lcaret = 7 };

// One glyph-level positioning or substitution record; its subtable is found by name once the
// lookups are known.
struct PST {
    uint8_t kind = 0;
    std::string subtable_name;
    // Null until `subtable_name` has been resolved. It is borrowed from the font's lookup lists,
    // whose records keep their addresses.
    lookup_subtable* subtable = nullptr;
    PSTValues position;
    std::string pair_glyph;
    // One set of values for each glyph of the pair, in pair order.
    PSTValues pair_values[2];
    std::string variant;
    std::string alternates;
    std::string components;
    SplineChar* lig_glyph = nullptr;
    std::vector<int16_t> carets;
    int32_t caret_count = 0;
    bool macfeature = false;
    int16_t old_flags = 0;
    uint16_t script_lang_index = 0xffff;
    uint32_t feature_tag = 0;
};

// One glyph-level kerning pair: the second glyph by its glyph index until the glyphs are known.
struct KernPair {
    // Borrowed, and null until the glyph has been found; until then `target_index` identifies it,
    // with -1 for none.
    SplineChar* target = nullptr;
    int32_t target_index = -1;
    int16_t offset = 0;
    lookup_subtable* subtable = nullptr;
    std::unique_ptr<DeviceTable> adjust;
    // Old formats name the second glyph by its encoding slot, and carry a script-language index.
    bool is_glyph_index = true;
    uint16_t script_lang_index = 0xffff;
    uint16_t kern_flags = 0;
};

// One glyph, allocated by SplineCharCreate and owned by the `glyphs` vector of its font, which
// frees it with SplineCharFree.
struct SplineChar {
    std::string name;
    // -1 means no Unicode value; further values are in `alt_unicodes`.
    int32_t unicode = -1;
    // The initial 65535 lies just outside the range that kMaxGlyphs allows, since 65535 glyphs
    // have indices 0 to 65534.
    int32_t glyph_index = 0xffff;
    int16_t advance_width = 0;
    int16_t vertical_advance = 0;
    std::vector<SfdLayer> layers;
    // Set together with the vector by SplineCharCreate; code that adds or removes layers has to do
    // the same.
    int32_t layer_count = 0;
    std::vector<DStemInfo> diagonal_stems;
    std::vector<MinimumDistance> minimum_distances;
    // Borrowed, and null for a glyph created without a font.
    SplineFont* parent_font = nullptr;
    // Also decides about output: SCWorthOutputting accepts a glyph on this flag alone.
    bool width_set = false;
    // Scratch mark of the operations that reorder glyphs.
    bool ticked = false;
    int32_t glyph_class = 0;
    bool in_spiro = false;
    bool composition_unit = false;
    // Borrowed pointers to other glyphs. A non-empty list is enough for SCWorthOutputting,
    // whatever this glyph itself contains.
    std::vector<SplineChar*> dependents;
    std::list<PST> pst_list;
    std::list<KernPair> kern_pairs;
    std::list<KernPair> vkern_pairs;
    std::string comment;
    uint32_t color = 0xfffffffe;
    std::list<AnchorPoint> anchor_points;
    std::vector<uint8_t> tt_instructions;
    int16_t tt_instructions_length = 0;
    int16_t counter_mask_count = 0;
    std::vector<std::array<unsigned char, 12>> counter_masks;
    std::list<altuni> alt_unicodes;
    // Starts at the largest int16_t instead of 0, so a value of 0 read from a file differs from an
    // untouched field.
    int16_t tex_height = 0x7fff;
    int16_t tex_depth = 0x7fff;
    int16_t is_extended_shape = 0;
    int16_t italic_correction = 0x7fff;
    int16_t top_accent_x = 0x7fff;
    std::unique_ptr<DeviceTable> italic_correction_device;
    std::unique_ptr<DeviceTable> top_accent_device;
    std::unique_ptr<glyphvariants> vertical_variants;
    std::unique_ptr<glyphvariants> horizontal_variants;
    std::unique_ptr<mathkern> math_kern;
    // The glyph's identifier in the tables written from the SFD font; -1 when it has none.
    int32_t output_glyph_id = -1;
    std::string glif_name;
    std::vector<uint32_t> decomposition;
};

struct LayerInfo {
    std::string name;
    bool background = false;
    bool quadratic = false;
    std::string second;
};

struct RemapEntry {
    uint32_t firstenc = 0;
    uint32_t lastenc = 0;
    int32_t infont = -1;
};

struct EncMap {
    // Indexed by encoding slot and gives a glyph index, or -1 for an empty slot. Several slots may
    // name one glyph.
    std::vector<int32_t> map;
    // The reverse direction, indexed by glyph. It has room for one slot per glyph, so it cannot
    // list all slots of a glyph that is encoded twice.
    std::vector<int32_t> backmap;
    int32_t enc_count = 0;
    int32_t enc_max = 0;
    int32_t back_max = 0;
    std::vector<RemapEntry> remap;
    // Borrowed from the encoding tables; the map never frees it.
    const Encoding* encoding = nullptr;
};

struct psdict {
    int32_t capacity = 0;
    int32_t count = 0;
    // Parallel to `values`: a key and its value share an index, so entries are added and removed
    // in both.
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

struct TtfTable {
    uint32_t tag = 0;
    int32_t length = 0;
    int32_t max_length = 0;
    std::vector<uint8_t> data;
};

struct ttflangname {
    int32_t lang = 0;
    // Slots 0 to 22, one per name. The pointers keep a missing name (null) apart from one that is
    // present but empty.
    std::unique_ptr<std::string> names[23];
};

struct otfname {
    uint16_t lang = 0;
    std::string name;
};

struct otffeatname {
    uint32_t tag = 0;
    std::list<otfname> names;
};

struct SfdGaspElem {
    uint16_t ppem = 0;
    uint16_t flags = 0;
};

// One script of an old script-language list: its tag and its languages, the last tag 0.
struct ScriptLangEntry {
    uint32_t script = 0;
    std::vector<uint32_t> langs;
};

struct table_ordering_elem {
    uint32_t table_tag = 0;
    std::vector<uint32_t> feature_tags;
};

// One font, which may also be a CID master with subfonts, a subfont or a master of a
// multiple-master set. It releases its raw pointers in SplineFontFree, so ownership of a new raw
// member has to be handled there too.
struct SplineFont {
    std::string font_name;
    std::string full_name;
    std::string family_name;
    std::string weight;
    std::string copyright;
    std::string default_base_filename;
    std::string version;
    double italic_angle = 0;
    double underline_position = 0;
    double underline_width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t invalid_em = 0;
    int32_t glyph_count = 0;
    int32_t glyph_max = 0;
    // Owned, and indexed by glyph index, or by CID in a subfont. Slots may be null, so code that
    // walks the vector has to test each entry.
    std::vector<SplineChar*> glyphs;
    bool only_bitmaps = false;
    bool has_vmetrics = false;
    bool multilayer = false;
    bool stroked_font = false;
    bool use_typo_metrics = false;
    bool weight_width_slope_only = false;
    bool use_xuid = false;
    bool use_unique_id = false;
    int32_t uni_interp = -1;
    std::unique_ptr<EncMap> encoding_map;
    SfdLayer grid;
    std::unique_ptr<psdict> private_dict;
    std::string xuid;
    bool pfm_set = false;
    bool win_ascent_is_offset = true;
    bool win_descent_is_offset = true;
    bool typo_ascent_is_offset = true;
    bool typo_descent_is_offset = true;
    bool hhead_ascent_is_offset = true;
    bool hhead_descent_is_offset = true;
    bool subsuper_set = false;
    bool panose_set = false;
    bool codepages_set = false;
    bool unicode_ranges_set = false;
    uint8_t pfm_family = 0;
    int16_t os2_weight = 0;
    int16_t os2_width = 0;
    uint8_t panose[10] = {0};
    int16_t style_map = -1;
    int16_t fs_type = -1;
    int16_t line_gap = 0;
    int16_t vline_gap = 0;
    int16_t hhead_ascent = 0;
    int16_t hhead_descent = 0;
    int16_t os2_typo_ascent = 0;
    int16_t os2_typo_descent = 0;
    int16_t os2_typo_linegap = 0;
    int16_t os2_win_ascent = 0;
    int16_t os2_win_descent = 0;
    int16_t os2_subxsize = 0;
    int16_t os2_subysize = 0;
    int16_t os2_subxoff = 0;
    int16_t os2_subyoff = 0;
    int16_t os2_supxsize = 0;
    int16_t os2_supysize = 0;
    int16_t os2_supxoff = 0;
    int16_t os2_supyoff = 0;
    int16_t os2_strikeysize = 0;
    int16_t os2_strikeypos = 0;
    int16_t os2_capheight = 0;
    int16_t os2_xheight = 0;
    // Four characters without a terminator; read it with an explicit length, not as a C string.
    char os2_vendor[4] = {'P', 'f', 'E', 'd'};
    int16_t os2_family_class = 0;
    uint32_t codepages[2] = {0, 0};
    uint32_t unicode_ranges[4] = {0, 0, 0, 0};
    std::list<ttflangname> lang_names;
    std::string cid_registry;
    std::string cid_ordering;
    int32_t cid_supplement = 0;
    // SFFindGID, SFCIDFindCID and SFGetChar take a font for CID-keyed by this count or by
    // `cid_master`, but loop over `subfonts`. If the count stayed 0 for a master, they would
    // search its own `glyphs` instead.
    int32_t subfont_count = 0;
    std::vector<std::unique_ptr<SplineFont>> subfonts;
    // Borrowed link from a subfont up to the font that owns it; null in the master and in ordinary
    // fonts.
    SplineFont* cid_master = nullptr;
    // Set while a CID map question is open, so that answering it cannot start another search.
    bool cidmap_search_active = false;
    float cid_version = 0;
    std::string comments;
    int32_t top_encoding = -1;
    // A list, so the pointers that SFFindTable returns stay valid while more tables are added.
    std::list<TtfTable> tt_tables;
    std::vector<std::string> cvt_names;
    std::list<AnchorClass> anchor_classes;
    int16_t mac_style = -1;
    std::string fond_name;
    int16_t design_size = 0;
    int16_t fontstyle_id = 0;
    std::list<otfname> fontstyle_names;
    uint16_t design_range_bottom = 0;
    uint16_t design_range_top = 0;
    std::list<otffeatname> feature_names;
    double stroke_width = 0;
    int64_t creation_time = 0;
    int64_t modification_time = 0;
    int16_t os2_version = 0;
    int16_t gasp_version = 0;
    int16_t gasp_count = 0;
    std::vector<SfdGaspElem> gasp;
    float sfd_version = 0;
    std::string script_data;
    int32_t script_data_has_lists = 0;
    // Empty until SplineFontEmpty fills it, although `layer_count` already says 2.
    // SFSplineCharCreate takes the number of layers from the count and their flags from here.
    std::vector<LayerInfo> layer_infos;
    int32_t layer_count = 2;
    uint32_t sfnt_revision = 0x44445555;
    int32_t woff_major = 0x4455;
    int32_t woff_minor = 0x4455;
    std::string woff_metadata;
    double ufo_ascent = 0;
    double ufo_descent = 0;
    std::string style_map_family_name;
    // Tells an empty family name that was given from one that was not.
    bool has_style_map_family_name = false;
    int32_t preferred_kerning = 0;
    std::list<table_ordering_elem> table_order;
    // Old files: the script-language lists, each ending with a zero script.
    std::vector<std::vector<ScriptLangEntry>> script_lang_table;
    int16_t script_lang_count = 0;
    // Owned: SplineFontFree deletes what is still listed, so a glyph passed to another owner has
    // to be taken off the list.
    std::list<ts::Glyph*> converted_glyphs;

    // Values kept for the readers and writers that come after the glyphs.
    int32_t width_separation = 0;
    int32_t unique_id = 0;
    int32_t tex_type = 0;
    int32_t tex_params[22] = {0};
    std::unique_ptr<MathConstants> math_constants;
    // Owned chain of bitmap strikes, in file order.
    BDFFont* bitmaps = nullptr;
    // Owned by the font that read it; masters and the default font of the set point back at it.
    MMSet* mm = nullptr;
    std::unique_ptr<Base> horiz_base;
    std::unique_ptr<Base> vert_base;
    std::list<Justify> justify;

    // Lookups: substitution types up to 256, positioning types above. Lists keep every record at
    // its address, since subtables, rules and glyph records point at each other.
    std::list<OTLookup> gsub_lookups;
    std::list<OTLookup> gpos_lookups;
    std::list<KernClassElem> kern_classes;
    std::list<KernClassElem> vkern_classes;
    std::list<FPST_Elem> contextual_lookups;
    std::list<ASM> state_machines;
    std::list<MacFeatElem> mac_features;
    int32_t mark_class_count = 0;
    std::vector<std::string> mark_classes;
    std::vector<std::string> mark_class_names;
    int32_t mark_set_count = 0;
    std::vector<std::string> mark_sets;
    std::vector<std::string> mark_set_names;
    std::list<ff_glyphclassesElem> groups;
    std::list<ff_rawoffsets> group_kerns;
    std::list<ff_rawoffsets> group_vkerns;

    SplineFont() = default;
    // A copy would hold the same glyph, strike and contour pointers, and both fonts would free
    // them.
    SplineFont(const SplineFont&) = delete;
    SplineFont& operator=(const SplineFont&) = delete;
    ~SplineFont();

    void SplineFontFree();
};

// Largest glyph vector and layer vector that a file may ask for.
constexpr int32_t kMaxGlyphs = 65535;
// Bounds a count taken from the text before it sizes a vector, so a bad number cannot demand a
// huge allocation.
constexpr int32_t kMaxLayers = 256;
// Encoding slots reach past the last Unicode value in a full Unicode map.
constexpr int32_t kMaxEncodingSlots = 0x110000 + 0x10000;

// To be called on a font before reading into it, since the constructor alone creates no layer
// records.
void SplineFontEmpty(SplineFont& font);

std::unique_ptr<EncMap> EncMapNew(int enc_count, int back_max, const Encoding* encoding);
std::unique_ptr<EncMap> EncMap1to1(int n);

unsigned hashname(const char* name);
// Returns an index or -1. Pass -1 as `unicode` or null as `name` to leave out that half of the
// search.
int SFFindGID(SplineFont* font, int unicode, const char* name);
int SFCIDFindCID(SplineFont* font, int unicode, const char* name);
int SFHasCID(SplineFont* font, int cid);
// The glyph stays owned by the font; null means that nothing matched.
SplineChar* SFGetChar(SplineFont* font, int unicode, const char* name);
bool SCUniMatch(const SplineChar* sc, int unicode);
TtfTable* SFFindTable(SplineFont* font, uint32_t tag);

// The caller owns the new glyph until it is stored in a font's `glyphs`; neither creating function
// stores it there.
SplineChar* SplineCharCreate(int layer_count);
SplineChar* SFSplineCharCreate(SplineFont* font);
void LayerDefault(SfdLayer* layer);
void SplineCharFree(SplineChar* sc);

// The release functions nest: one point, the points and segments of a contour, the contour with
// its record, and a whole chain. SplinePointFree leaves the neighbouring segments alone, so their
// links to the point must be mended first.
void SplinePointFree(SplinePoint* sp);
void SplinePointsFree(SplinePointList* contour);
void SplinePointListFree(SplinePointList* contour);
void SplinePointListsFree(SplinePointList* contours);

int SCDrawsSomething(const SplineChar* sc);
int SCWorthOutputting(const SplineChar* sc);

} // namespace fontforge_sfd
