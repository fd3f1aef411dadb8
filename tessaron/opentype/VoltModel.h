// The in-memory model of a VOLT project: coverage items, definitions, the ordered tables that
// hold them, and the glyph-name services used while the model is converted to and from layout.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace otl {
class GlyphIDsArr;
}
namespace ts {
struct GlyphGroupData;
}

namespace volt {

struct Location {
    int32_t line = 0;
    int32_t column = 0;

    Location() = default;
    Location(int32_t l, int32_t c) : line(l), column(c) {}
    // " (VOLT data: line N)"; the column is not printed.
    std::string say() const;
};

// Written to the library's error log (and the layout compiler's collector while one is installed);
// a warning never stops the operation.
void voltWarningMessage(const std::string& text);

// An error in project text, at the place where the failing rule started.
class VoltLibError {
public:
    std::string message;
    Location location;

    VoltLibError(const std::string& m, Location at) : message(m), location(at) {}
    void say() const { voltWarningMessage(message + location.say()); }
};

// Signals that the lexer has no further token.
struct StopIteration {
};

} // namespace volt

// An inconsistency the VOLT code finds in its own data.
class VoltParserAssertException {
public:
    std::string message;
    std::string file;
    int32_t line = -1;

    explicit VoltParserAssertException(const std::string& m, const std::string& f = std::string(), int32_t l = -1)
        : message(m), file(f), line(l)
    {
    }
    void say() const;
};

namespace volt {

class VoltStatement {
public:
    Location location;

    virtual ~VoltStatement() = default;
    virtual void dumpTSIV(std::ostream& out) const = 0;
};

class VoltExpression {
public:
    Location location;

    virtual ~VoltExpression() = default;
};

// What every coverage item answers: the glyph names it stands for, its kind and its text forms.
class VoltCoverageElem {
public:
    virtual std::list<std::string> glyphSet() const = 0;
    virtual ~VoltCoverageElem() = default;
    // 0 glyph name, 1 group name, 2 range, 3 enumeration, 4 coverage.
    virtual int getElemType() const = 0;
    virtual void dumpTSIV(std::ostream& out) const = 0;
    virtual void dumpTextUI(std::ostream& out) const = 0;
    virtual int size() const = 0;
};

class VoltGlyphName : public VoltExpression, public VoltCoverageElem {
public:
    std::string name;

    explicit VoltGlyphName(const std::string& n, Location at = Location()) : name(n) { location = at; }
    std::list<std::string> glyphSet() const override { return {name}; }
    int size() const override { return 1; }
    int getElemType() const override { return 0; }
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const override;
};

class VoltEnum : public VoltExpression, public VoltCoverageElem {
public:
    std::list<VoltCoverageElem*> items; // owned

    VoltEnum() = default;
    VoltEnum(const VoltEnum&) = delete;
    VoltEnum& operator=(const VoltEnum&) = delete;
    ~VoltEnum() override;
    int getElemType() const override { return 3; }
    int size() const override { return int(items.size()); }
    std::list<std::string> glyphSet() const override;
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const override;
    void fullClear();
};

class VoltCoverage : public VoltEnum {
public:
    int getElemType() const override { return 4; }
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const override;
};

// Mixin of the owning lists: destroys what the list owns and empties it.
class ListClass {
public:
    virtual void fullClear() = 0;

protected:
    ~ListClass() = default;
};

// Definitions in insertion order with a name index; keys are lower-cased when asked.
template <class T> class OrderedListTable {
public:
    using List = std::list<T*>;

    explicit OrderedListTable(bool lowerCaseKeys = false) : lower_(lowerCaseKeys) {}
    OrderedListTable(const OrderedListTable&) = delete;
    OrderedListTable& operator=(const OrderedListTable&) = delete;
    ~OrderedListTable() { fullClear(); }

    // False, with a warning, when the name is taken; the caller then keeps the definition.
    bool add(T* definition, bool front = false);
    T* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const List& getList() const { return list_; }
    // Unlinks the entry; the definition stays alive for whoever holds it.
    void remove(const std::string& name);
    void clear()
    {
        list_.clear();
        index_.clear();
    }
    void fullClear()
    {
        for (T* d : list_)
            delete d;
        clear();
    }
    bool lowerCaseKeys() const { return lower_; }

protected:
    std::string key(const std::string& name) const;

    List list_;
    std::unordered_map<std::string, typename List::iterator> index_;
    bool lower_;
};

struct AlphabetOrderCmp {
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};
// The default script first.
struct ScriptsCmp {
    bool operator()(const std::string& a, const std::string& b) const;
};
// The default language first, then "latn".
struct LangsCmp {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Definitions sorted by key (a group's name; a script's, language's or feature's tag).
template <class T, class Cmp> class OrderedMapTable {
public:
    using Map = std::map<std::string, T*, Cmp>;

    explicit OrderedMapTable(bool caseInsensitive = false) : caseInsensitive_(caseInsensitive) {}
    OrderedMapTable(const OrderedMapTable&) = delete;
    OrderedMapTable& operator=(const OrderedMapTable&) = delete;
    ~OrderedMapTable() { fullClear(); }

    T* find(const std::string& key) const;
    // False, with a warning, when the key is taken; the caller then keeps the definition.
    bool add(T* definition);
    // Destroys every definition whose key equals the given one (ignoring case when asked).
    void remove(const std::string& key);
    void clear() { data_.clear(); }
    void fullClear()
    {
        for (auto& e : data_)
            delete e.second;
        data_.clear();
    }
    bool empty() const { return data_.empty(); }
    size_t size() const { return data_.size(); }
    const Map& getData() const { return data_; }
    Map& getData() { return data_; }
    bool caseInsensitive() const { return caseInsensitive_; }
    void setCaseInsensitive(bool on) { caseInsensitive_ = on; }

protected:
    Map data_;
    bool caseInsensitive_;
};

enum VoltGlyphType { VoltGlyphNone = 0, VoltGlyphBase = 1, VoltGlyphMark = 2, VoltGlyphLigature = 3, VoltGlyphComponent = 4 };

class GlyphDefinition : public VoltStatement {
public:
    std::string name;
    int32_t id = 0;
    std::list<unsigned> unicodes;
    VoltGlyphType type = VoltGlyphNone;
    int32_t components = 0;

    GlyphDefinition(const std::string& n, int i, std::list<unsigned> u, VoltGlyphType t, int c, Location at)
        : name(n), id(i), unicodes(std::move(u)), type(t), components(c)
    {
        location = at;
    }
    const std::string& key() const { return name; }
    void dumpTSIV(std::ostream& out) const override;
};

class VoltGlyphs : public OrderedListTable<GlyphDefinition> {
public:
    using OrderedListTable::OrderedListTable;
    // The names from `from` through `to` in table order; empty unless both are present in order.
    std::list<std::string> range(const std::string& from, const std::string& to) const;
    // Glyphs from `from` through `to`, or through the end when `to` is absent; 0 without `from`.
    int size(const std::string& from, const std::string& to) const;
    using OrderedListTable::size;
};

class GroupDefinition : public VoltStatement {
public:
    std::string name;
    VoltEnum* items = nullptr; // owned

    GroupDefinition() = default;
    GroupDefinition(const std::string& n, VoltEnum* e, Location at) : name(n), items(e) { location = at; }
    GroupDefinition(const GroupDefinition&) = delete;
    GroupDefinition& operator=(const GroupDefinition&) = delete;
    ~GroupDefinition() override { delete items; }
    const std::string& key() const { return name; }
    void dumpTSIV(std::ostream& out) const override;
    std::list<std::string> glyphSet() const { return items ? items->glyphSet() : std::list<std::string>(); }
    void fullClear()
    {
        delete items;
        items = nullptr;
    }
};

class VoltGroups : public OrderedMapTable<GroupDefinition, AlphabetOrderCmp> {
public:
    using OrderedMapTable::add;
    using OrderedMapTable::OrderedMapTable;
    // A new group that takes the items over; false, and the items stay with the caller, when taken.
    bool add(const std::string& name, VoltEnum* items);
};

class VoltGroupName : public VoltExpression, public VoltCoverageElem {
public:
    std::string name;
    const VoltGroups* groups = nullptr;

    VoltGroupName(const std::string& n, const VoltGroups* g, Location at = Location()) : name(n), groups(g)
    {
        location = at;
    }
    // Empty, with a warning, for a group that does not resolve.
    std::list<std::string> glyphSet() const override;
    int getElemType() const override { return 1; }
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const override;
    int size() const override;
};

class VoltRange : public VoltExpression, public VoltCoverageElem {
public:
    std::string first;
    std::string last;
    const VoltGlyphs* glyphs = nullptr;

    VoltRange(const std::string& f, const std::string& l, const VoltGlyphs* g, Location at = Location())
        : first(f), last(l), glyphs(g)
    {
        location = at;
    }
    int size() const override { return glyphs ? glyphs->size(first, last) : 0; }
    std::list<std::string> glyphSet() const override
    {
        return glyphs ? glyphs->range(first, last) : std::list<std::string>();
    }
    int getElemType() const override { return 2; }
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const override;
};

class FeatureDefinition : public VoltStatement {
public:
    std::string name;
    std::string tag;
    std::list<std::string> lookups;

    FeatureDefinition(const std::string& n, const std::string& t, std::list<std::string> l, Location at)
        : name(n), tag(t), lookups(std::move(l))
    {
        location = at;
    }
    const std::string& key() const { return tag; }
    void dumpTSIV(std::ostream& out) const override;
};

class VoltFeatures : public OrderedMapTable<FeatureDefinition, AlphabetOrderCmp> {
public:
    using OrderedMapTable::OrderedMapTable;
};

class LangDefinition : public VoltStatement {
public:
    std::string name;
    std::string tag;
    VoltFeatures features;

    // Takes the features over; the given table is left empty.
    LangDefinition(const std::string& n, const std::string& t, VoltFeatures& f, Location at);
    const std::string& key() const { return tag; }
    void dumpTSIV(std::ostream& out) const override;
};

class VoltLangs : public OrderedMapTable<LangDefinition, LangsCmp> {
public:
    using OrderedMapTable::OrderedMapTable;
};

class ScriptDefinition : public VoltStatement {
public:
    std::string name;
    std::string tag;
    VoltLangs langs;

    // Takes the languages over; the given table is left empty.
    ScriptDefinition(const std::string& n, const std::string& t, VoltLangs& l, Location at);
    const std::string& key() const { return tag; }
    void dumpTSIV(std::ostream& out) const override;
};

class VoltScripts : public OrderedMapTable<ScriptDefinition, ScriptsCmp> {
public:
    using OrderedMapTable::OrderedMapTable;
};

// Owning lists.
class VoltCoverages : public std::list<VoltCoverage*>, public ListClass {
public:
    VoltCoverages() = default;
    VoltCoverages(const VoltCoverages&) = delete;
    VoltCoverages& operator=(const VoltCoverages&) = delete;
    VoltCoverages(VoltCoverages&& o) noexcept { splice(end(), o); }
    ~VoltCoverages() { fullClear(); }
    void fullClear() override;
};

class VoltMapping : public std::list<std::pair<VoltCoverage*, VoltCoverage*>>, public ListClass {
public:
    VoltMapping() = default;
    VoltMapping(const VoltMapping&) = delete;
    VoltMapping& operator=(const VoltMapping&) = delete;
    ~VoltMapping() { fullClear(); }
    void fullClear() override;
};

struct VoltPosData {
    int32_t advance = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    std::map<int, int> advanceDevice; // ppem -> adjustment
    std::map<int, int> dxDevice;
    std::map<int, int> dyDevice;

    VoltPosData() = default;
    VoltPosData(int a, int x, int y, const std::map<int, int>& ad, const std::map<int, int>& xd,
                const std::map<int, int>& yd)
        : advance(a), dx(x), dy(y), advanceDevice(ad), dxDevice(xd), dyDevice(yd)
    {
    }
    bool operator==(const VoltPosData& o) const
    {
        return advance == o.advance && dx == o.dx && dy == o.dy && advanceDevice == o.advanceDevice &&
               dxDevice == o.dxDevice && dyDevice == o.dyDevice;
    }
    // "POS", then ADV, DX and DY with their ADJUST_BY corrections where set, then " END_POS".
    void dumpTSIV(std::ostream& out) const;
};

struct Adjust_pairElem {
    uint32_t first = 0;  // from 1 into the first coverages
    uint32_t second = 0; // from 1 into the second coverages
    VoltPosData* firstPos = nullptr;  // owned
    VoltPosData* secondPos = nullptr; // owned

    void fullClear();
};

class Adjust_pair : public std::list<Adjust_pairElem>, public ListClass {
public:
    Adjust_pair() = default;
    Adjust_pair(const Adjust_pair&) = delete;
    Adjust_pair& operator=(const Adjust_pair&) = delete;
    ~Adjust_pair() { fullClear(); }
    void fullClear() override;
};

class Adjust_single : public std::list<std::pair<const VoltCoverage*, VoltPosData*>>, public ListClass {
public:
    Adjust_single() = default;
    Adjust_single(const Adjust_single&) = delete;
    Adjust_single& operator=(const Adjust_single&) = delete;
    ~Adjust_single() { fullClear(); }
    void fullClear() override;
};

// Mark coverages with the anchor names they attach by, in class order; owns the coverages.
class Coverage_to : public std::list<std::pair<VoltCoverage*, std::string>>, public ListClass {
public:
    Coverage_to() = default;
    Coverage_to(const Coverage_to&) = delete;
    Coverage_to& operator=(const Coverage_to&) = delete;
    ~Coverage_to() { fullClear(); }
    void fullClear() override;
};

class VoltGlyphTypesList;

// A substitution body: kind 1 single, 2 multiple, 3 ligature, 4 reverse chaining single.
class SubstitutionDefinition : public VoltStatement {
public:
    VoltMapping mapping;
    int kind = 1;

    ~SubstitutionDefinition() override = default;
    void dumpTSIV(std::ostream& out) const override;
    // The compiled lookup type: 11 or 13 (alternates when an input glyph repeats), 12, 14, 18.
    virtual int lookupTypeBin() const;
    virtual std::string lookupType() const;
    // The first rule's line.
    virtual void dumpTextUI(std::ostream& out) const;
    // One line per rule.
    void dumpTextUI(std::vector<std::string>& lines) const;
    // Replaces every rule by the lines that read; errors get "N : message\n" per faulty line.
    bool setTextUI(const std::vector<std::string>& lines, const class VoltData& data, std::string& errors);
    static bool parseSubTextUI(const std::string& line, std::pair<VoltCoverage*, VoltCoverage*>& pair,
                               const VoltData& data, std::string& error);
    bool replaceSubTextUI(const std::string& line, int position, const VoltData& data, std::string& error);
    bool insertSubTextUI(const std::string& line, int position, const VoltData& data, std::string& error);
};

class SubstitutionSingleDefinition : public SubstitutionDefinition {
public:
    SubstitutionSingleDefinition() { kind = 1; }
};
class SubstitutionMultipleDefinition : public SubstitutionDefinition {
public:
    SubstitutionMultipleDefinition() { kind = 2; }
};
class SubstitutionLigatureDefinition : public SubstitutionDefinition {
public:
    SubstitutionLigatureDefinition() { kind = 3; }
};
class SubstitutionReverseChainingSingleDefinition : public SubstitutionDefinition {
public:
    SubstitutionReverseChainingSingleDefinition() { kind = 4; }
};

// A positioning body: kind 5 attachment, 6 cursive, 7 pair adjustment, 8 single adjustment.
class PositionDefinition : public VoltStatement {
public:
    std::string nameSuffix;
    int kind = 0;

    ~PositionDefinition() override = default;
    virtual int lookupTypeBin(const VoltGlyphTypesList* types) const = 0;
    virtual std::string lookupType() const;
    virtual void dumpTextUI(std::ostream& out) const = 0;
};

class PositionAdjustPairDefinition : public PositionDefinition {
public:
    VoltCoverages firstCoverages;
    VoltCoverages secondCoverages;
    Adjust_pair adjustments;

    PositionAdjustPairDefinition() { kind = 7; }
    void dumpTSIV(std::ostream& out) const override;
    int lookupTypeBin(const VoltGlyphTypesList*) const override { return 2; }
    void dumpTextUI(std::ostream& out) const override;
};

class PositionAdjustSingleDefinition : public PositionDefinition {
public:
    Adjust_single adjustments;

    PositionAdjustSingleDefinition() { kind = 8; }
    void dumpTSIV(std::ostream& out) const override;
    int lookupTypeBin(const VoltGlyphTypesList*) const override { return 1; }
    void dumpTextUI(std::ostream& out) const override;
};

class PositionAttachCursiveDefinition : public PositionDefinition {
public:
    VoltCoverages exitCoverages;
    VoltCoverages entryCoverages;

    PositionAttachCursiveDefinition() { kind = 6; }
    void dumpTSIV(std::ostream& out) const override;
    int lookupTypeBin(const VoltGlyphTypesList*) const override { return 3; }
    void dumpTextUI(std::ostream& out) const override;
};

// Marks attached to bases, ligatures or other marks.
class PositionAttachDefinition : public PositionDefinition {
public:
    VoltCoverage* coverage = nullptr; // owned: the glyphs the marks attach to
    Coverage_to targets;

    PositionAttachDefinition() { kind = 5; }
    PositionAttachDefinition(const PositionAttachDefinition&) = delete;
    PositionAttachDefinition& operator=(const PositionAttachDefinition&) = delete;
    ~PositionAttachDefinition() override { delete coverage; }
    void dumpTSIV(std::ostream& out) const override;
    // 4 mark to base, 5 mark to ligature, 6 mark to mark, after the types of the attaching glyphs.
    int lookupTypeBin(const VoltGlyphTypesList* types) const override;
    void dumpTextUI(std::ostream& out) const override;
};

// A context statement of a VOLT lookup: glyphs on the left (farthest first) and on the right.
class VoltContextDefinition : public VoltStatement {
public:
    std::string kind; // "IN_CONTEXT" or "EXCEPT_CONTEXT"
    VoltCoverages left;
    VoltCoverages right;

    // Takes the coverages of both lists over; the given lists are left empty.
    VoltContextDefinition(const std::string& k, VoltCoverages& l, VoltCoverages& r, Location at);
    VoltContextDefinition(const VoltContextDefinition&) = delete;
    VoltContextDefinition& operator=(const VoltContextDefinition&) = delete;
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const;
    // The line "[EXCEPT] left | right"; on failure the context is unchanged.
    bool setTextUI(const std::string& line, const VoltData& data, std::string& error);
};

class VoltContexts : public std::list<VoltContextDefinition*>, public ListClass {
public:
    VoltContexts() = default;
    VoltContexts(const VoltContexts&) = delete;
    VoltContexts& operator=(const VoltContexts&) = delete;
    VoltContexts(VoltContexts&& o) noexcept { splice(end(), o); }
    VoltContexts& operator=(VoltContexts&& o) noexcept
    {
        if (this != &o) {
            fullClear();
            splice(end(), o);
        }
        return *this;
    }
    ~VoltContexts() { fullClear(); }
    void fullClear() override;
    void dumpTSIV(std::ostream& out) const;
    void dumpTextUI(std::ostream& out) const;
    void dumpTextUI(std::vector<std::string>& lines) const;
    bool setTextUI(const std::vector<std::string>& lines, const VoltData& data, std::string& errors);
    bool replaceSubTextUI(const std::string& line, int position, const VoltData& data, std::string& error);
    bool insertSubTextUI(const std::string& line, int position, const VoltData& data, std::string& error);
};

// The input glyphs of a contextual VOLT lookup and the lookups it calls at sequence indices.
class ComplexContextDefinition {
public:
    VoltCoverages inputs;
    std::list<std::pair<std::string, int>> lookups;
    int32_t kind = 0; // the compiled lookup type of the contextual lookup

    void dumpTSIV(const std::string& lookupName, std::ostream& out) const;
    void dumpTextUI(std::ostream& out) const;
};

// A VOLT lookup with its flags, contexts and its substitution, positioning or complex body.
class LookupDefinition : public VoltStatement {
public:
    std::string name;
    std::string comment;
    bool processBase = true;
    bool processMarks = true;
    std::string markClassName;
    std::string markGlyphSetName;
    bool rightToLeft = false;
    bool reversal = false;
    VoltContexts contexts;
    SubstitutionDefinition* substitution = nullptr;      // owned
    PositionDefinition* position = nullptr;              // owned
    ComplexContextDefinition* complexContext = nullptr; // owned

    LookupDefinition() = default;
    // Takes the contexts (the list is left empty) and both bodies over.
    LookupDefinition(const std::string& name, bool processBase, bool processMarks, const std::string& markClassName,
                     const std::string& markGlyphSetName, bool rightToLeft, bool reversal,
                     const std::string& comment, VoltContexts& contexts, SubstitutionDefinition* substitution,
                     PositionDefinition* positioning, Location at);
    LookupDefinition(const LookupDefinition&) = delete;
    LookupDefinition& operator=(const LookupDefinition&) = delete;
    ~LookupDefinition() override;
    const std::string& key() const { return name; }
    // Drops the contexts held and takes the given definitions over, in order.
    void setContextsList(const VoltContexts& list);
    // Throws VoltParserAssertException when the lookup has a body already.
    void setAsComplexContext(ComplexContextDefinition* definition);
    int getVoltLookupType() const;
    std::string lookupType() const;
    bool isSubType() const;
    bool isPosType() const;
    int getBaseLookupTypeBin(const VoltGlyphTypesList* types) const;
    void dumpTSIV(std::ostream& out) const override;
    void dumpTextUI(std::ostream& out) const;
};

class VoltLookups : public OrderedListTable<LookupDefinition> {
public:
    using OrderedListTable::OrderedListTable;
};

class AnchorDefinition : public VoltStatement {
public:
    std::string name;
    int32_t glyphId = 0;
    std::string glyphName;
    int32_t component = 0;
    bool locked = false;
    VoltPosData* position = nullptr; // owned

    AnchorDefinition(const std::string& n, int id, const std::string& g, int c, bool l, VoltPosData* p, Location at)
        : name(n), glyphId(id), glyphName(g), component(c), locked(l), position(p)
    {
        location = at;
    }
    AnchorDefinition(const AnchorDefinition&) = delete;
    AnchorDefinition& operator=(const AnchorDefinition&) = delete;
    ~AnchorDefinition() override { delete position; }
    void dumpTSIV(std::ostream& out) const override;
};

enum VoltSpecialValues {
    GRID_PPEM = 1,
    PRESENTATION_PPEM = 2,
    PPOSITIONING_PPEM = 3,
    CMAP_FORMAT = 4,
    COMPILER_USEEXTENSIONLOOKUPS = 5,
    COMPILER_USEPAIRPOSFORMAT2 = 6,
    DO_NOT_TOUCH_CMAP = 7,
};

class SettingDefinition : public VoltStatement {
public:
    VoltSpecialValues setting;
    std::list<int> values;

    SettingDefinition(VoltSpecialValues s, std::list<int> v, Location at) : setting(s), values(std::move(v))
    {
        location = at;
    }
    void dumpTSIV(std::ostream& out) const override;
};

// Anchor positions by anchor name, glyph and component; owns the positions.
class VoltAnchorsList {
public:
    VoltAnchorsList() = default;
    VoltAnchorsList(const VoltAnchorsList&) = delete;
    VoltAnchorsList& operator=(const VoltAnchorsList&) = delete;
    ~VoltAnchorsList();
    const VoltPosData* getGlyphAnchor(const std::string& name, unsigned id, int component) const;
    // Replaces what was stored under the key and takes the position over.
    void setGlyphAnchor(const std::string& name, unsigned id, int component, VoltPosData* position);
    // Positions in key order; the list keeps owning them.
    const std::map<std::tuple<std::string, unsigned, int>, VoltPosData*>& getData() const { return anchors_; }

private:
    std::map<std::tuple<std::string, unsigned, int>, VoltPosData*> anchors_;
};

// The glyph types of a project's glyph table.
class VoltGlyphTypesList {
public:
    VoltGlyphs* glyphs = nullptr;

    // 0, with a warning, for a glyph the table does not hold.
    int getGlyphType(const std::string& name) const;
    void setGlyphType(const std::string& name, int type);
    // 1 mark to base, 2 mark to mark, 3 mark to ligature, after the glyphs marks attach to.
    int getGlyphLpMarkType(const std::list<std::string>& names) const;
};

// The number of components of each ligature glyph of a project, by glyph name.
class VoltLigaturesComponentsList {
public:
    // The project's glyph table, which holds the counts; takes the place of `glyphs` when set.
    VoltGlyphs* table = nullptr;
    // Without a table: the glyph names known; null, every question answers 1 and nothing is stored.
    const std::set<std::string>* glyphs = nullptr;

    // 1, with a warning, for a name that the glyph table does not hold.
    int getGlyphNumComponents(const std::string& name) const;
    void setGlyphNumComponents(const std::string& name, int count);

private:
    std::map<std::string, int> counts_;
};

// Glyph names and identifiers while VOLT data is converted; answers from the process-wide engine.
class VoltGlyphNames {
public:
    const VoltGroups* groups = nullptr;

    virtual unsigned getGlyphID(const std::string& name) const;
    virtual const std::string& getGlyphName(unsigned id) const;
    // Appends the identifiers of the element's glyph set; the number of names, 0 for no element.
    virtual int getGlyphIds(const VoltCoverageElem* element, std::list<unsigned>& ids) const;
    // Without a leading at sign.
    std::string groupNameToPrint(const std::string& name) const;

protected:
    ~VoltGlyphNames() = default;
};

class DefaultVoltGlyphNames final : public VoltGlyphNames {
};

// Answers from its own two tables, filled by `set`.
class VoltGlyphNamesTSIV : public VoltGlyphNames {
public:
    unsigned getGlyphID(const std::string& name) const override;
    const std::string& getGlyphName(unsigned id) const override;
    void set(const std::string& name, unsigned id);
    void set(unsigned id, const std::string& name) { set(name, id); }

protected:
    ~VoltGlyphNamesTSIV() = default;
    std::unordered_map<std::string, unsigned> nameToId_;
    std::unordered_map<unsigned, std::string> idToName_;
};

class VoltGlyphNamesTable final : public VoltGlyphNamesTSIV {
};

// One VOLT project.
class VoltData {
public:
    VoltGlyphs glyphs;
    VoltGroups groups;
    VoltScripts scripts;
    VoltLookups lookups;
    std::list<AnchorDefinition*> anchors;
    std::list<SettingDefinition*> gridSizes;
    std::list<SettingDefinition*> presentationSizes;
    std::list<SettingDefinition*> positioningSizes;
    std::list<int> compilerFlags;
    std::list<SettingDefinition*> cmapFormats;
    VoltGlyphTypesList glyphTypes;
    VoltLigaturesComponentsList ligaturesComponents;

    VoltData();
    VoltData(const VoltData&) = delete;
    VoltData& operator=(const VoltData&) = delete;
    ~VoltData() { clear(); }

    void clear();
    bool empty() const;
    bool addScript(const std::string& tag, const std::string& name);
    bool addLanguage(const std::string& scriptTag, const std::string& langTag, const std::string& langName);
    bool addFeature(const std::string& scriptTag, const std::string& langTag, const std::string& featureTag,
                    const std::string& featureName);
    bool addGlyphGroup(const std::string& name, VoltEnum* items);
    void addLookup(LookupDefinition* lookup);
    void removeScript(const std::string& tag);
    void removeLanguage(const std::string& scriptTag, const std::string& langTag);
    void removeFeature(const std::string& scriptTag, const std::string& langTag, const std::string& featureTag);
    void removeGlyphGroup(const std::string& name);
    void removeLookup(const std::string& name);
    // Groups as classes (kerning sides left out when asked), glyphs by process-wide identifier.
    void getOpenTypeClasses(std::list<ts::GlyphGroupData>& classes, bool skipKerningGroups) const;
    // Groups used as a whole first or second coverage of pair adjustments.
    static void registerKernCoverage(const VoltLookups& lookups, std::map<std::string, int>& first,
                                     std::map<std::string, int>& second);

    // Reads project text; false, with the error reported, when it does not read.
    bool getVoltTSIVTable(std::istream& stream);
    // Writes the project text; sorts the anchors.
    void dumpVoltTSIVTable(std::ostream& out);
};

// A coverage of the array's glyphs: one enumeration of them, the glyph alone, or nothing.
VoltCoverage* makeEnumVoltCoverage(const otl::GlyphIDsArr& array, const VoltGlyphNames* names);

// ---- template members ----

std::string voltLowerKey(const std::string& name);

template <class T> std::string OrderedListTable<T>::key(const std::string& name) const
{
    return lower_ ? voltLowerKey(name) : name;
}

template <class T> bool OrderedListTable<T>::add(T* definition, bool front)
{
    if (!definition)
        return false;
    if (contains(definition->key())) {
        voltWarningMessage("Value \"" + definition->key() + "\" is defined already");
        return false;
    }
    auto it = front ? list_.insert(list_.begin(), definition) : list_.insert(list_.end(), definition);
    index_[key(definition->key())] = it;
    return true;
}

template <class T> T* OrderedListTable<T>::find(const std::string& name) const
{
    auto it = index_.find(key(name));
    return it == index_.end() ? nullptr : *it->second;
}

template <class T> void OrderedListTable<T>::remove(const std::string& name)
{
    auto it = index_.find(key(name));
    if (it == index_.end())
        return;
    list_.erase(it->second);
    index_.erase(it);
}

bool voltCaseEquals(const std::string& a, const std::string& b);

template <class T, class Cmp> T* OrderedMapTable<T, Cmp>::find(const std::string& key) const
{
    auto it = data_.find(key);
    if (it != data_.end())
        return it->second;
    if (caseInsensitive_)
        for (const auto& e : data_)
            if (voltCaseEquals(e.first, key))
                return e.second;
    return nullptr;
}

template <class T, class Cmp> bool OrderedMapTable<T, Cmp>::add(T* definition)
{
    if (!definition)
        return false;
    if (find(definition->key())) {
        voltWarningMessage("Value \"" + definition->key() + "\" is defined already");
        return false;
    }
    T*& slot = data_[definition->key()];
    slot = definition;
    return true;
}

template <class T, class Cmp> void OrderedMapTable<T, Cmp>::remove(const std::string& key)
{
    for (auto it = data_.begin(); it != data_.end();) {
        if (it->first == key || (caseInsensitive_ && voltCaseEquals(it->first, key))) {
            delete it->second;
            it = data_.erase(it);
        } else
            ++it;
    }
}

} // namespace volt
