// The working context of visual TrueType hinting: one font's zones and stems, one glyph's outline
// and command list, evaluated at a size in pixels per em. One caller at a time; no locking.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/core/Stem.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/Zone.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtPoint.h"

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ts {

struct ZoneInt {
    int32_t position = 0;
    int32_t height = 0;
    ZoneInt() = default;
    ZoneInt(int32_t p, int32_t h) : position(p), height(h) {}
    // Position and absolute width of a zone, each rounded to whole units.
    explicit ZoneInt(const Zone& z);
};

struct Link {
    int32_t first = 0;
    int32_t second = 0; // -2: a link to a top edge only, -1: to a bottom edge only
};

struct ttProblem {
    int32_t kind = 0; // 1-4 program check, 5 dependency loop
    int32_t command = 0;
    bool flag = false;
};

class ttInterpreter : public Transfer {
public:
    using Commands = std::vector<ttCommand*>;

    Commands commands;
    std::vector<ttProblem> problems;
    std::vector<ttPoint> points;
    std::vector<Link> linksV;
    std::vector<Link> linksH;
    std::vector<Zone> topZones;
    std::vector<Zone> bottomZones;
    std::vector<Stem> hstems;
    std::vector<Stem> vstems;
    std::map<std::string, int> glyphTopZones;
    std::map<std::string, int> glyphBottomZones;
    std::map<std::string, int> glyphHstems;
    std::map<std::string, int> glyphVstems;
    std::vector<ttPoint> scaled;
    std::vector<ttPoint> unhinted;
    std::vector<ZoneInt> topZonesPx;
    std::vector<ZoneInt> bottomZonesPx;
    std::vector<int32_t> hstemsPx;
    std::vector<int32_t> vstemsPx;
    int32_t upmInt = 0;
    double upm = 0;
    double ppm = 0;
    Point center;
    double bounds[4] = {0, 0, 0, 0};
    bool boundsEmpty = true;
    Point advance;
    Point contourOrigin;
    int32_t contourStartIndex = 0;
    std::map<std::string, int32_t> nodeNames;

    ttInterpreter();
    ttInterpreter(const ttInterpreter& other);
    ttInterpreter& operator=(const ttInterpreter& other);
    ~ttInterpreter() override;

    // Events taken from the outline and hinting-record streams.
    bool contour_begin(bool, int) override { return true; }
    void move(const Point& p, bool) override;
    void line(const Point& p, bool) override;
    void off(const Point& p, bool) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool) override;
    void node_name(const std::string& name) override;
    void contour_end(bool closedByCurve) override;
    bool shape_begin(const std::string&, int, bool) override { return true; }
    bool layer_begin(double, double, const std::string&, bool, bool, int) override { return true; }
    bool glyph_begin(const std::string& name, int index) override;
    void glyph_metrics(const Point& p) override;
    bool font_begin(const std::string& name, int index) override;
    void font_value(int id, double value) override;
    void stem(double width, bool horizontal, bool secondary, const std::string& name,
              const std::map<unsigned short, short>& ppms) override;
    void zone(double position, double width, bool top, bool secondary, bool third, const std::string& name,
              const std::map<unsigned short, short>& deltas) override;
    void hint(double position, double width, bool horizontal) override;
    using Transfer::font_value;

    void reset();
    void init() {}
    void resetProgram();
    void setFontPPM(double size);
    void setPPM(double size);
    void interprete(double size, bool sort);
    void interpolateH();
    void interpolateV();
    void interpolateRangeH(int from, int to, int firstRef, int secondRef);
    void interpolateRangeV(int from, int to, int firstRef, int secondRef);

    void updateNodes(Layer* layer);
    void prepareNodeNames(Layer* layer);
    void prepareHintingNames();
    std::vector<Stem>& stems(bool forH) { return forH ? vstems : hstems; }
    std::vector<Zone>& zones(bool top) { return top ? topZones : bottomZones; }
    static int findZone(const std::string& name, const std::vector<Zone>& zones);
    static int findStem(const std::string& name, const std::vector<Stem>& stems);

    // Zone hit tests, stem detection and checks of the command list.
    int hitTopZone(int y, int tol) const;
    int hitBottomZone(int y, int tol) const;
    int hitZone(int y, int tol) const;
    int hitZone(int y, bool& top, int tol) const;
    int detectStem(bool horizontal, Point d) const;
    int detectStem(bool horizontal, int point1, int point2) const;
    void testStemH(int& stem, int d) const;
    void testStemV(int& stem, int d) const;
    int findTouched(bool horizontal, int exclude, int point) const;
    int findBase(bool horizontal, int exclude, int point) const;
    Commands::const_iterator findAlign(bool horizontal, int point) const;
    Commands::const_iterator findDelta(int code, int point, int delta, int ppm1, int ppm2, int slack) const;
    Commands::const_iterator findDeltaExact(int code, int point, int ppm1, int ppm2) const;
    bool isVerticalCommand() const;
    bool isVerticalDelta() const;
    bool areBearingsTouched() const;
    void resetFinalDeltas(bool);
    void resetAllDeltas(bool);
    void resetDirectedCommands(bool horizontal);
    void reassignStems();
    void reassignZones();
    bool testProgram();
    static bool compare_delta_commands(ttCommand* a, ttCommand* b);

    // The packed program of a layer. restoreProgram refuses (false, empty list) data whose
    // command count, point indexes or delta sizes lie beyond the limits below.
    static constexpr int kMaxCommands = 4096;
    static constexpr int kMaxPointIndex = 65537;
    static constexpr int kMaxDeltaPPM = 255;
    void storeProgram(std::vector<char>& out, bool compact);
    bool restoreProgram(const std::vector<char>& data, int shift);
    void glyph_tth(const std::vector<char>& data) { restoreProgram(data, 0); }
    bool remapProgram(const std::map<int, int>& map);
    void sortCommands();
    static bool compare_tth_commands(ttCommand* a, ttCommand* b);
    void compactDeltas();

    // Outline queries of the autohinter, on `points` in font units unless stated.
    int locatePoint(double value, bool horizontal, double& distance) const;
    void locateContour(int index, int& begin, int& end) const; // on `scaled`
    int findContourBegin(int index) const;
    int findContourEnd(int index) const;
    int nodeDistance(int a, int b, int endA, int endB);
    bool isDirected(int point, int begin, int end, bool vertical);
    bool checkDoubleLinkH(ttCommand* command, double tolerance, int point, const Point& position, int end);
    bool checkDoubleLinkV(ttCommand* command, double tolerance, int point, const Point& position, int end);
    static void addLink(std::vector<Link>& links, const Link& link);

    // XML, property-list and text forms. Names are escaped; indent is a number of spaces.
    void renderInstructionsXML(std::ostream& out, int indent);
    void parseCommandXML(const char** attributes, Layer* layer);
    void renderHintingXML(std::ostream& out, int indent);
    void renderHintingPlist(std::ostream& out, int indent);
    static void renderZone(std::ostream& out, int indent, const Zone& zone, bool top);
    static void renderStem(std::ostream& out, int indent, const Stem& stem, bool horizontal);
    static void renderZonePlist(std::ostream& out, int indent, const Zone& zone);
    static void renderStemPlist(std::ostream& out, int indent, const Stem& stem, bool horizontal);
    void writeText(std::ostream& out) const;
    bool readText(std::istream&) { return false; }

    // Replaces the command list by one made automatically for the loaded glyph.
    void generate(const Options::TTAutohint& options);
    bool isCurveAround(int point, int first, int last) const;

    virtual ttCommand* newCommand(CommandCode code);

    // Checked access for the commands: null for an index outside the lists at the size.
    ttPoint* scaledPoint(int index);
    const ttPoint* unhintedPoint(int index) const;
    const ZoneInt* zonePx(bool top, int index) const;
    // Width in whole pixels of the stem serving H (vertical stems) or V commands; -1 when none.
    int stemPx(bool forH, int index) const;

private:
    bool checkDoubleLink(ttCommand* command, bool horizontal, double tolerance, int point, const Point& position,
                         int end);
    bool neighbours(int a, int b, int end) const;
    void addPoint(const Point& p, bool onCurve, bool start);
    void extendBounds(const Point& p);
    void deleteCommands();
    void computeZonesAndStems();
    void interpolateUntouched(bool horizontal);
    void interpolateRange(bool horizontal, int from, int to, int firstRef, int secondRef);
    void removeIf(bool (*pred)(const ttCommand*, bool), bool arg);
};

// Orders links most important first: edge links, then links whose edges lie in zones, then by
// the distance of their lower edge from the glyph centre.
class compare_links_class {
public:
    explicit compare_links_class(const ttInterpreter* in) : interpreter(in) {}
    bool operator()(Link a, Link b) const;

private:
    const ttInterpreter* interpreter;
};

} // namespace ts
