// The font of a package: glyph list with lookup maps, groups, hinting record, raw tables and layout.
#pragma once

#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Location.h"
#include "tessaron/core/Object.h"
#include "tessaron/core/Source.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/opentype/OTLayout.h"
#include "tessaron/variation/layout_kerning.h"

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts {

class Glyph;
class Package;
class Transfer;

struct nameValue {
    const char* name;
    int value;
};

// Position of the first word of the table found in `text`, rows searched from the last; -1 when none.
long knownName(const nameValue* table, unsigned count, const std::string& text, unsigned long& length, int& value);

class Font : public Object {
public:
    using Hinting = FontHinting;
    using GlyphList = std::list<Glyph*>;
    enum FontSort : int32_t { sortNone = 0, sortName = 1, sortUnicode = 2, sortIndex = 3, sortIndexReverse = 4 };

    std::string name;
    Hinting hinting;
    Location location;
    std::vector<Hinting> masterHintings;
    std::vector<Kerning> masterKernings;
    Source source;
    std::tm created{};
    std::tm modified{};
    std::map<std::string, std::string> tables; // raw tables by tag
    std::map<std::string, std::string> tables2;
    std::vector<char> data1;
    std::vector<char> data2;
    Layer master; // guides and hints of the font
    std::list<Layer> layers;
    GlyphList glyphs; // the font holds one reference to each
    std::map<int, Shape> shapes;
    unsigned value = 0;
    std::vector<int> sortOrder;
    std::vector<int> sortPosition;
    bool mapsValid = false;
    std::vector<Glyph*> glyphsByIndex;
    std::unordered_map<unsigned, Glyph*> glyphsByID;
    std::unordered_map<std::string, Glyph*> glyphsByName;
    std::unordered_map<unsigned, Glyph*> glyphsByNameID;
    std::unordered_map<unsigned, Glyph*> glyphsByUnicode;
    std::map<unsigned, std::map<unsigned, int>> variations; // selector, then base value, to list position
    otl::OTLayout layout;
    Kerning kerning;
    GlyphGroups groups;

    Font();
    Font(const Font& other);
    Font& operator=(const Font& other);
    ~Font() override;

    void init();
    void clearGlyphs();
    void resetMM();

    // Glyph list and maps.
    bool addGlyph(Glyph* g);
    bool removeGlyph(Glyph* g, bool rebuild);
    void rebuildMaps();
    // Appends a glyph whose identifier (for identifier 0, whose address) is not in the font yet;
    // false when it is. Appending into an empty font keeps only the identifier map while the
    // others wait for the next lookup: a reader appending a whole font then maps each name and
    // value once, and its rebuild keeps the identifier map instead of making it again.
    bool appendGlyph(Glyph* g);
    // Room in the identifier map for this many glyphs more, before a reader appends them.
    void expectGlyphs(size_t count);
    void clearMaps();
    void glyphRemoved(unsigned id);
    void glyphRenamed(Glyph* g, const std::string& oldName);
    GlyphList::iterator findGlyph(const Glyph* g);
    GlyphList::iterator findGlyph(const std::string& glyphName);
    Glyph* findID(unsigned id);
    Glyph* findIndex(int i);
    Glyph* findName(const std::string& glyphName, bool relaxed = false, bool suffixAlternatives = false);
    Glyph* findNameRelaxed(const std::string& glyphName);
    Glyph* findNameID(unsigned id);
    Glyph* findUnicode(unsigned u);
    GlyphList::iterator findOneOf(const char** names, int count);
    void killUnicode(unsigned u);
    void generateUnicode(Glyph* g);
    void generateUnicodes(bool keep);
    // Maps are left as they are: the caller rebuilds them before the next lookup.
    Glyph* createGlyph(const std::string& glyphName, unsigned u);
    void checkUniqueNames(std::map<std::string, int>& names);
    void updateVariationsMap();
    void dropLayoutTables();

    // Font-wide measurements and content.
    double averageWidth() const;
    double averageHeight() const;
    Rect boundingBox(const Matrix& m) const;
    void scale(double f);
    void calculateSafeZones() {}
    // Only sets flags; the caller clears them first.
    bool getContentInfo(bool& pictures, bool& colors, bool& gradients, bool& svg) const;
    bool hasPictures(bool withSvg) const;
    bool hasSvg() const;
    bool hasColors() const;
    void dropHintingTables();
    // The whole font as transfer events; the receiver's answer to font_begin when it refuses the font.
    bool send(Transfer& t) const;
    // The font element with its master layer and the list of glyph files; `files` keeps a reference to each glyph.
    std::ostream& xml(std::ostream& os, std::unordered_map<std::string, Glyph*>& files) const;

    // Metric values proposed from the outlines of well-known glyphs; nothing is stored.
    // Tension of the first quarter arc of O (or o); 0.6 when it cannot be measured.
    double calculateCurvature(const std::string& layerName);
    double calculateItalicAngle();
    double calculateStemV(double italicAngle);
    double calculateStemH();
    double calculateCaretOffset(double italicAngle, double upm, const std::string& layerName);

    // Layout access.
    const otl::LayoutFea* getLayoutFeaConst() const { return layout.getLayoutFeaConst(); }
    otl::LayoutFea* getLayoutFea() { return layout.getLayoutFea(); }
    bool hasFea() const;
    bool hasFeaText() const;
    bool hasFeaBinary() const;
    const otl::FeaClasses* getFeaGlyphGroups() const { return layout.getConstFeaGlyphGroups(); }
    void copyLayout(const otl::OTLayout& other) { layout.copyLayout(other); }
    unsigned getFeaMaxContextValue() const { return layout.value; }
    void setFeaMaxContextValue(const unsigned& v) { layout.value = v; }
    void setLayoutFea(const otl::LayoutFea* fea);
    bool makeKernFeatureFromKerning(bool b);
    // The default features the glyphs allow, added to the feature code and compiled; the number added.
    int32_t appendFeatures();
    bool loadKerningFromKernFeature(otl::VarDeltaInfo* v);
    void setKerning(const Kerning& k) { kerning = k; }

    // Groups: kerning groups first, then feature classes. The glyphs' kerningLeft and kerningRight follow
    // add, rename and delete; updateKerningInfo recomputes them from any kerning.
    bool findGroup(unsigned id, NamedGlyphGroup& out);
    unsigned allGroupsSize() const;
    static void getKerningGroupIDs(const Kerning* k, std::list<unsigned>& ids);
    void getFeaGroupIDs(std::list<unsigned>& ids) const;
    void getGroupIDs(std::list<unsigned>& ids) const;
    void getAllGlyphGroups(std::list<NamedGlyphGroup>& out);
    void getGroupGlyphs(unsigned id, std::list<unsigned>& members) const;
    bool getGroup(unsigned id, GlyphGroupData& data) const;
    bool setGroup(unsigned id, const GlyphGroupData& data);
    GlyphGroup* addGroup(const std::string& groupName, const std::list<unsigned>& members, const GlyphGroupMode& mode);
    bool renameGroup(unsigned from, unsigned to);
    void replaceKerningIds(unsigned from, unsigned to);
    void deleteGroup(unsigned id, bool flag);
    void deleteGroups(const std::set<unsigned>& ids, bool flag);
    void deleteAllGroups();
    void updateKerningInfo(const Kerning* k);

    // Ordering: the display order is a permutation beside the list; fixOrdering rewrites the list itself,
    // putting .notdef, NULL, CR and space first. True when the list changed.
    void sortGlyphs(FontSort sort);
    bool fixOrdering(double upm, bool createMissing, FontSort sort, bool symbolFont);

    // Known style words and name keys.
    static long knownOther(const std::string& text, unsigned long& length, int& value);
    static long knownSlope(const std::string& text, unsigned long& length, int& value);
    static long knownWidth(const std::string& text, unsigned long& length, int& value);
    static long knownWeight(const std::string& text, unsigned long& length, int& value);
    static std::string widthName(unsigned int widthClass, bool monospaced);
    static std::string weightName(unsigned int weightClass);
    static std::string uniName(unsigned int code, bool readable);
    static int nameID(const std::string& key);
    static std::string nameKey(unsigned int id);
    static const std::vector<std::string>* find_suffix_alternatives(const std::string& suffix);

private:
    void releaseGlyphs();
    void markMaster();
    void ensureMaps();
    void mapGlyph(Glyph* g, int position, bool withID = true);
    bool identifiersCurrent() const;
    // The list length at which appendGlyph left the identifier map current and the other maps
    // waiting; at any other length (or once a lookup built the maps) appending maps in full.
    size_t idsKeptFor = SIZE_MAX;
};

// Leftmost and rightmost crossing of the layer's outline with the line at height y; false when none.
bool sliceLayer(const Layer& layer, const double& y, double& xMin, double& xMax);

// Text forms of the sort kinds, "none" to "indexreverse".
extern const char* const et_FontSort[5];
const char* fontSortName(Font::FontSort sort);

// Strict "less than" orders shared by the sorts: null glyphs and empty names last.
bool compare_name(const Glyph* a, const Glyph* b);
bool compare_unicode(const Glyph* a, const Glyph* b);
// On list positions of font_to_sort.
bool compare_name_index(int i, int j);
bool compare_unicode_index(int i, int j);
bool compare_glyph_func(int i, int j);
bool isOneOf(const std::string& name, const char** names, int count);

// Context of the running sort; process-wide, one sort at a time.
extern Font* font_to_sort;
extern Package* package_to_sort;
extern bool (*glyph_compare_func)(Package*, Glyph*, Glyph*, int);
extern int glyph_compare_parameter;

} // namespace ts
