// The VOLT project model as far as the layout subtables convert to and from it: coverage items,
// coverage lists, position records, substitution and pair adjustment bodies, and the glyph-name
// service used while converting.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace otl {
class GlyphIDsArr;
}

namespace volt {

struct Location {
    int32_t line = 0;
    int32_t column = 0;
};

class VoltGroups;

// What every coverage item answers: the glyph names it stands for and its kind.
class VoltCoverageElem {
public:
    virtual std::list<std::string> glyphSet() const = 0;
    virtual ~VoltCoverageElem() = default;
    // 0 glyph name, 1 group name, 2 range, 3 enumeration, 4 coverage.
    virtual int getElemType() const = 0;
    virtual int size() const = 0;
};

class VoltGlyphName : public VoltCoverageElem {
public:
    std::string name;
    Location location;

    explicit VoltGlyphName(const std::string& n, Location at = Location()) : name(n), location(at) {}
    std::list<std::string> glyphSet() const override { return {name}; }
    int getElemType() const override { return 0; }
    int size() const override { return 1; }
};

class VoltEnum : public VoltCoverageElem {
public:
    std::list<VoltCoverageElem*> items; // owned
    Location location;

    VoltEnum() = default;
    VoltEnum(const VoltEnum&) = delete;
    VoltEnum& operator=(const VoltEnum&) = delete;
    ~VoltEnum() override;
    std::list<std::string> glyphSet() const override;
    int getElemType() const override { return 3; }
    int size() const override { return int(items.size()); }
};

class VoltCoverage : public VoltEnum {
public:
    int getElemType() const override { return 4; }
};

struct GroupDefinition {
    std::string name;
    VoltEnum* items = nullptr; // owned
    ~GroupDefinition() { delete items; }
    std::list<std::string> glyphSet() const { return items ? items->glyphSet() : std::list<std::string>(); }
};

// Groups by name; owns its definitions.
class VoltGroups {
public:
    std::map<std::string, GroupDefinition*> data;

    VoltGroups() = default;
    VoltGroups(const VoltGroups&) = delete;
    VoltGroups& operator=(const VoltGroups&) = delete;
    ~VoltGroups();
    const GroupDefinition* find(const std::string& name) const;
    // False, and the items stay with the caller, when the name is taken.
    bool add(const std::string& name, VoltEnum* items);
};

class VoltGroupName : public VoltCoverageElem {
public:
    std::string name;
    const VoltGroups* groups = nullptr;
    Location location;

    VoltGroupName(const std::string& n, const VoltGroups* g, Location at = Location())
        : name(n), groups(g), location(at)
    {
    }
    // Empty, with a warning, for a group that does not resolve.
    std::list<std::string> glyphSet() const override;
    int getElemType() const override { return 1; }
    int size() const override;
};

// Owning lists.
class VoltCoverages : public std::list<VoltCoverage*> {
public:
    VoltCoverages() = default;
    VoltCoverages(const VoltCoverages&) = delete;
    VoltCoverages& operator=(const VoltCoverages&) = delete;
    ~VoltCoverages() { fullClear(); }
    void fullClear();
};

class VoltMapping : public std::list<std::pair<VoltCoverage*, VoltCoverage*>> {
public:
    VoltMapping() = default;
    VoltMapping(const VoltMapping&) = delete;
    VoltMapping& operator=(const VoltMapping&) = delete;
    ~VoltMapping() { fullClear(); }
    void fullClear();
};

struct VoltPosData {
    int32_t advance = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    std::map<int, int> advanceDevice;
    std::map<int, int> dxDevice;
    std::map<int, int> dyDevice;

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

class Adjust_pair : public std::list<Adjust_pairElem> {
public:
    Adjust_pair() = default;
    Adjust_pair(const Adjust_pair&) = delete;
    Adjust_pair& operator=(const Adjust_pair&) = delete;
    ~Adjust_pair() { fullClear(); }
    void fullClear();
};

class SubstitutionDefinition {
public:
    VoltMapping mapping;
    int kind = 1;
    virtual ~SubstitutionDefinition() = default;
};

class PositionDefinition {
public:
    std::string nameSuffix;
    int kind = 0;
    virtual ~PositionDefinition() = default;
};

class PositionAdjustPairDefinition : public PositionDefinition {
public:
    VoltCoverages firstCoverages;
    VoltCoverages secondCoverages;
    Adjust_pair adjustments;

    PositionAdjustPairDefinition() { kind = 7; }
};

class Adjust_single : public std::list<std::pair<const VoltCoverage*, VoltPosData*>> {
public:
    Adjust_single() = default;
    Adjust_single(const Adjust_single&) = delete;
    Adjust_single& operator=(const Adjust_single&) = delete;
    ~Adjust_single() { fullClear(); }
    void fullClear();
};

class PositionAdjustSingleDefinition : public PositionDefinition {
public:
    Adjust_single adjustments;

    PositionAdjustSingleDefinition() { kind = 8; }
};

class PositionAttachCursiveDefinition : public PositionDefinition {
public:
    VoltCoverages exitCoverages;
    VoltCoverages entryCoverages;

    PositionAttachCursiveDefinition() { kind = 6; }
};

// Mark coverages with the anchor names they attach by, in class order; owns the coverages.
class Coverage_to : public std::list<std::pair<VoltCoverage*, std::string>> {
public:
    Coverage_to() = default;
    Coverage_to(const Coverage_to&) = delete;
    Coverage_to& operator=(const Coverage_to&) = delete;
    ~Coverage_to() { fullClear(); }
    void fullClear();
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
};

// A context statement of a VOLT lookup: glyphs on the left (farthest first) and on the right.
class VoltContextDefinition {
public:
    std::string kind; // "IN_CONTEXT" or "EXCEPT_CONTEXT"
    VoltCoverages left;
    VoltCoverages right;
    Location location;

    // Takes the coverages of both lists over; the given lists are left empty.
    VoltContextDefinition(const std::string& k, VoltCoverages& l, VoltCoverages& r, Location at);
    VoltContextDefinition(const VoltContextDefinition&) = delete;
    VoltContextDefinition& operator=(const VoltContextDefinition&) = delete;
};

class VoltContexts : public std::list<VoltContextDefinition*> {
public:
    VoltContexts() = default;
    VoltContexts(const VoltContexts&) = delete;
    VoltContexts& operator=(const VoltContexts&) = delete;
    ~VoltContexts() { fullClear(); }
    void fullClear();
};

// The input glyphs of a contextual VOLT lookup and the lookups it calls at sequence indices.
class ComplexContextDefinition {
public:
    VoltCoverages inputs;
    std::list<std::pair<std::string, int>> lookups;
};

// A VOLT lookup with its contexts and its substitution or positioning body (either may be null).
class LookupDefinition {
public:
    std::string name;
    VoltContexts contexts;
    SubstitutionDefinition* substitution = nullptr; // owned
    PositionDefinition* position = nullptr;         // owned

    LookupDefinition() = default;
    LookupDefinition(const LookupDefinition&) = delete;
    LookupDefinition& operator=(const LookupDefinition&) = delete;
    ~LookupDefinition();
    // Drops the contexts held and takes the given definitions over, in order.
    void setContextsList(const VoltContexts& list);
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

private:
    std::map<std::tuple<std::string, unsigned, int>, VoltPosData*> anchors_;
};

class VoltGlyphNames;

// The number of components of each ligature glyph of a project, by glyph name.
class VoltLigaturesComponentsList {
public:
    // Null: no glyph table, every question answers 1 and nothing is stored.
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
    std::string groupNameToPrint(const std::string& name) const { return name; }

protected:
    ~VoltGlyphNames() = default;
};

class DefaultVoltGlyphNames final : public VoltGlyphNames {
};

// A coverage that enumerates the glyphs of the array in order.
VoltCoverage* makeEnumVoltCoverage(const otl::GlyphIDsArr& array, const VoltGlyphNames* names);

// Written to the library's error log; a warning never stops the operation.
void voltWarningMessage(const std::string& text);

} // namespace volt
