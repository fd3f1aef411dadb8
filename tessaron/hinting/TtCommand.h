// The visual TrueType hinting commands of a glyph layer: align to a zone, link by a stem,
// interpolate and shift at given sizes. Codes are stored in font data and must never change.
#pragma once

#include "tessaron/core/Stem.h"
#include "tessaron/geometry/Layer.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ts {

// Models hinting commands as objects holding an integer code and a flat list of integer slots.
// ttCommandKind supplies code, slot count and clone from its template arguments, the family
// templates say which slots are points, stems or zones, and the leaf classes fix a code and,
// through their family, an axis. The compiler works from code, param() and isHorizontal, while
// call() is the separate entry that takes the interpreter. The slot order is therefore shared with
// the compiler, and both have to change together.
class ttInterpreter;
using CommandCode = int;

class ttCommand {
public:
    CommandCode code = 0;
    // What a slot means depends on the kind, but point indexes come first. The point queries below
    // index this list without a size check, so it must be as long as the kind's slot count;
    // param() is the checked way to read it.
    std::vector<int32_t> params;
    std::vector<std::string> names;
    int32_t order = 0;

    static std::map<int, std::string> code2suffix;
    static std::map<int, std::string> code2name;
    static std::map<std::string, int> name2code;

    ttCommand();
    ttCommand(const ttCommand&) = default;
    ttCommand& operator=(const ttCommand&) = default;
    virtual ~ttCommand();

    // ttCommandKind calls this from its constructor, when the leaf part of the object does not
    // exist yet, so an override in a leaf class would not run then.
    virtual void init(CommandCode c, int count);
    virtual void call(ttInterpreter& in) = 0;
    // A base point is one the command measures from, a touched point one it places: a single link
    // from 4 to 9 has 4 as base and 9 as touched.
    virtual bool isBasePoint(int) const { return false; }
    virtual bool isTouchedPoint(int) const { return false; }
    virtual bool isHorizontal() const = 0;
    virtual bool isVertical() const = 0;
    virtual bool isDelta() const { return false; }
    virtual bool isFinalDelta() const { return false; }
    virtual bool isAlign() const { return false; }
    virtual bool isLink() const { return false; }
    // Gives the slot that holds the stem, not the stem: 2 means the index is in params[2], -1 that
    // the kind has no such slot. zoneIndex works the same way.
    virtual int stemIndex() const { return -1; }
    virtual int zoneIndex() const { return -1; }
    // Counts the leading slots that hold point indexes: one for aligns and deltas, two for links,
    // three for interpolation.
    virtual int nodesCount() const { return 1; }
    virtual void testParams(ttInterpreter&) {}
    virtual void nodeShift(int delta);
    virtual void render2XML(std::ostream& out, ttInterpreter& in);
    // The copy is made with new and belongs to the caller.
    virtual ttCommand* clone() const = 0;

    static void initTables();

    void prepareNodeNames(Layer* layer, std::map<std::string, int>* nameMap, std::map<int, std::string>* indexMap);
    void prepareNodeIndexes(Layer*, std::map<std::string, int>*, std::map<int, std::string>*) {}

    // Slot i, or 0 for a slot the kind does not have.
    int param(size_t i) const { return i < params.size() ? params[i] : 0; }
};

// Gives one layer node a generated name unless it has one of its own.
void createNodeName(Layer* layer, Layer::NodeIterator node, const char* format, int index,
                    std::map<std::string, int>* nameMap, std::map<int, std::string>* indexMap);

class ttCommandBasic : public ttCommand {
public:
    virtual void testPointStemH(ttInterpreter& in);
    virtual void testPointStemV(ttInterpreter& in);

    static int codeAlign(const std::string& name);
    static std::string nameAlign(int align);
    static int codeRound(const std::string& name);
    static std::string nameRound(int stem);
    static std::string nameStem(int index, const std::vector<Stem>& stems);

    static void alignPointH(ttInterpreter& in, struct ttPoint& point, int align);
    static void alignPointV(ttInterpreter& in, struct ttPoint& point, int align);
    int alignToStemH(ttInterpreter& in, int distance) const;
    int alignToStemV(ttInterpreter& in, int distance) const;
};

// Writes the attributes of a command's XML element after its code, and ends the element.
void renderCommandAttributes(const ttCommand& command, std::ostream& out, ttInterpreter& in);

// Shared shape of the concrete kinds: the code, the slot count, the clone and the XML attributes.
template <class Derived, int Code, int Slots>
class ttCommandKind : public ttCommandBasic {
public:
    static constexpr int kCode = Code;
    static constexpr int kSlots = Slots;
    ttCommandKind() { init(Code, Slots); }
    // The cast holds only when a class passes itself as Derived. The copy constructor duplicates
    // the vectors too, so changing a slot of the clone leaves the source alone.
    ttCommand* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
    void render2XML(std::ostream& out, ttInterpreter& in) override { renderCommandAttributes(*this, out, in); }
};

// Slot 0 is the point and slot 1 the zone's index among the top zones. Zones are heights, so the
// command is vertical and has no horizontal twin.
class ttCommandAlignTop : public ttCommandKind<ttCommandAlignTop, 1, 2> {
public:
    ttCommandAlignTop() = default;
    ttCommandAlignTop(int point, int zone);
    void call(ttInterpreter& in) override;
    bool isTouchedPoint(int p) const override { return p == params[0]; }
    bool isHorizontal() const override { return false; }
    bool isVertical() const override { return true; }
    bool isAlign() const override { return true; }
    int zoneIndex() const override { return 1; }
};

// The zone slot counts within the bottom zones, so index 0 here and index 0 in ttCommandAlignTop
// are different zones.
class ttCommandAlignBottom : public ttCommandKind<ttCommandAlignBottom, 2, 2> {
public:
    ttCommandAlignBottom() = default;
    ttCommandAlignBottom(int point, int zone);
    void call(ttInterpreter& in) override;
    bool isTouchedPoint(int p) const override { return p == params[0]; }
    bool isHorizontal() const override { return false; }
    bool isVertical() const override { return true; }
    bool isAlign() const override { return true; }
    int zoneIndex() const override { return 1; }
};

// Slots are the base point, the point to place, the stem and, in kinds with four slots, the align.
// H set to true works along x. A stem of 0 or more is an index; among the negative values the
// compiler treats -2 apart.
template <class Derived, int Code, int Slots, bool H>
class ttCommandSingleLinkKind : public ttCommandKind<Derived, Code, Slots> {
public:
    void call(ttInterpreter& in) override;
    bool isBasePoint(int p) const override { return p == this->params[0]; }
    bool isTouchedPoint(int p) const override { return p == this->params[1]; }
    bool isHorizontal() const override { return H; }
    bool isVertical() const override { return !H; }
    bool isLink() const override { return true; }
    int stemIndex() const override { return 2; }
    int nodesCount() const override { return 2; }
    void testParams(ttInterpreter& in) override;
};

class ttCommandSingleLinkH : public ttCommandSingleLinkKind<ttCommandSingleLinkH, 3, 4, true> {
public:
    ttCommandSingleLinkH() = default;
    ttCommandSingleLinkH(int point1, int point2, int stem, int align);
};

class ttCommandSingleLinkV : public ttCommandSingleLinkKind<ttCommandSingleLinkV, 4, 4, false> {
public:
    ttCommandSingleLinkV() = default;
    ttCommandSingleLinkV(int point1, int point2, int stem, int align);
};

// Smart links place both points: they are single links without the final rounding.
template <class Derived, int Code, bool H>
class ttCommandSmartLinkKind : public ttCommandSingleLinkKind<Derived, Code, 3, H> {
public:
    void call(ttInterpreter& in) override;
    bool isBasePoint(int) const override { return false; }
    bool isTouchedPoint(int p) const override { return p == this->params[0] || p == this->params[1]; }
};

class ttCommandSmartLinkH : public ttCommandSmartLinkKind<ttCommandSmartLinkH, 15, true> {};
class ttCommandSmartLinkV : public ttCommandSmartLinkKind<ttCommandSmartLinkV, 16, false> {};

// Neither point is a base, so isBasePoint keeps its default and both points count as touched.
// There is no align slot, and a negative stem means that no control value is used.
template <class Derived, int Code, bool H>
class ttCommandDoubleLinkKind : public ttCommandKind<Derived, Code, 3> {
public:
    void call(ttInterpreter& in) override;
    bool isTouchedPoint(int p) const override { return p == this->params[0] || p == this->params[1]; }
    bool isHorizontal() const override { return H; }
    bool isVertical() const override { return !H; }
    bool isLink() const override { return true; }
    int stemIndex() const override { return 2; }
    int nodesCount() const override { return 2; }
    void testParams(ttInterpreter& in) override;
};

class ttCommandDoubleLinkH : public ttCommandDoubleLinkKind<ttCommandDoubleLinkH, 5, true> {
public:
    ttCommandDoubleLinkH() = default;
    ttCommandDoubleLinkH(int point1, int point2, int stem);
};

class ttCommandDoubleLinkV : public ttCommandDoubleLinkKind<ttCommandDoubleLinkV, 6, false> {
public:
    ttCommandDoubleLinkV() = default;
    ttCommandDoubleLinkV(int point1, int point2, int stem);
};

// Rounds a point to the grid without a zone, so zoneIndex stays -1 although isAlign is true. Slot
// 1 selects the rounding with 0 to 4; other values leave the round state as it is.
template <class Derived, int Code, bool H>
class ttCommandAlignKind : public ttCommandKind<Derived, Code, 2> {
public:
    void call(ttInterpreter& in) override;
    bool isTouchedPoint(int p) const override { return p == this->params[0]; }
    bool isHorizontal() const override { return H; }
    bool isVertical() const override { return !H; }
    bool isAlign() const override { return true; }
};

class ttCommandAlignH : public ttCommandAlignKind<ttCommandAlignH, 7, true> {
public:
    ttCommandAlignH() = default;
    ttCommandAlignH(int point, int align);
};

class ttCommandAlignV : public ttCommandAlignKind<ttCommandAlignV, 8, false> {
public:
    ttCommandAlignV() = default;
    ttCommandAlignV(int point, int align);
};

// The point to place comes first and its two references follow, so slot 0 is touched where in a
// single link it is the base. Slots 7, 3, 5 place point 7 in relation to 3 and 5. Slot 3 is the
// align, and a negative one skips the rounding.
template <class Derived, int Code, bool H>
class ttCommandInterpolateKind : public ttCommandKind<Derived, Code, 4> {
public:
    void call(ttInterpreter& in) override;
    bool isBasePoint(int p) const override { return p == this->params[1] || p == this->params[2]; }
    bool isTouchedPoint(int p) const override { return p == this->params[0]; }
    bool isHorizontal() const override { return H; }
    bool isVertical() const override { return !H; }
    int nodesCount() const override { return 3; }
};

class ttCommandInterpolateH : public ttCommandInterpolateKind<ttCommandInterpolateH, 13, true> {
public:
    ttCommandInterpolateH() = default;
    ttCommandInterpolateH(int point, int point1, int point2, int align);
};

class ttCommandInterpolateV : public ttCommandInterpolateKind<ttCommandInterpolateV, 14, false> {
public:
    ttCommandInterpolateV() = default;
    ttCommandInterpolateV(int point, int point1, int point2, int align);
};

// Slots are point, delta, first and last size, with both ends included: 12 and 14 shift the point
// at 12, 13 and 14 ppm. isDelta is true for middle and final kinds alike, so isFinalDelta is what
// tells them apart.
template <class Derived, int Code, bool H, bool Final>
class ttCommandDeltaKind : public ttCommandKind<Derived, Code, 4> {
public:
    void call(ttInterpreter& in) override;
    bool isHorizontal() const override { return H; }
    bool isVertical() const override { return !H; }
    bool isDelta() const override { return true; }
    bool isFinalDelta() const override { return Final; }
};

class ttCommandMiddleDeltaH : public ttCommandDeltaKind<ttCommandMiddleDeltaH, 20, true, false> {
public:
    ttCommandMiddleDeltaH() = default;
    ttCommandMiddleDeltaH(int point, int delta, int ppm1, int ppm2);
};

class ttCommandMiddleDeltaV : public ttCommandDeltaKind<ttCommandMiddleDeltaV, 21, false, false> {
public:
    ttCommandMiddleDeltaV() = default;
    ttCommandMiddleDeltaV(int point, int delta, int ppm1, int ppm2);
};

// The compiler emits IUP before a final delta, so the shift is applied to an outline whose
// untouched points are already interpolated.
class ttCommandFinalDeltaH : public ttCommandDeltaKind<ttCommandFinalDeltaH, 22, true, true> {};
class ttCommandFinalDeltaV : public ttCommandDeltaKind<ttCommandFinalDeltaV, 23, false, true> {};

} // namespace ts
