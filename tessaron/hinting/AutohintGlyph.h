// The PostScript stem hinter of one glyph outline, and the hint-replacement programs that keep
// overlapping stems of one direction out of the same hint set.
#pragma once

#include <bitset>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/Zone.h"
#include "tessaron/geometry/HintCommand.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/hinting/MakeHints.h"

namespace ts {

class Layer;
class Package;

// Hints that mark the same two edges are the same stem, whatever their links or direction flag.
bool hintEdgesEqual(const Hint& a, const Hint& b);

// The smallest code under which `name` appears in the encoding; -1 when it does not.
int encoding_code(const std::string& name, const std::map<unsigned, std::string>* encoding);

class AutohintGlyph : public Transfer {
public:
    AutohintGlyph(const Options::T1Autohint& options, Transfer* output) : output(output), options(&options) {}

    virtual void setTransfer(Transfer* t) { output = t; }
    // Shapes and glyphs must be entered for a layer's contours to arrive at all.
    bool shape_begin(const std::string&, int, bool) override { return true; }
    bool glyph_begin(const std::string&, int) override { return true; }
    virtual void hinting_end() {}
    virtual void run(bool horizontal, bool vertical) = 0;
    virtual void setHintReplacement(bool) {}
    virtual void setGlyphName(const std::string&) {}

    // Hints a layer that has none with the library's own hinter; a hinted layer only has its
    // replacement program rebuilt when the options ask for it (and the answer is then false).
    static bool autohintLayer(const Package* package, Layer* layer, const Options::T1Autohint& options);

    Transfer* output = nullptr;
    const Options::T1Autohint* options = nullptr;
    // Decides which edge direction opens a vertical stem and which blue edges take ghost hints.
    bool positiveArea = false;
};

// The receiver through which a rebuilt program goes back into its layer.
class AddReplaceCommand : public MakeHints {
public:
    explicit AddReplaceCommand(Layer* layer) : MakeHints(layer) {}
};

class AutohintGlyphOrvanta : public AutohintGlyph {
public:
    struct Segment {
        double position = 0, start = 0, end = 0;
        double extentStart = 0, extentEnd = 0;
        bool straight = false;
        double length() const { return end > start ? end - start : start - end; }
        int direction() const { return end > start ? 1 : (end < start ? -1 : 0); }
        bool operator<(const Segment& o) const { return length() > o.length(); }
    };
    struct Candidate {
        std::bitset<256> coverage;
        double position = 0;
        bool straight = false;
        double length = 0;
        int direction() const { return length > 0 ? 1 : (length < 0 ? -1 : 0); }
        bool operator<(const Candidate& o) const { return position < o.position; }
    };
    struct BlueVector {
        int zone = -1;
        double position = 0;
        bool used = false;
        bool positive = false;
    };
    struct ExtremePoint {
        double y = 0;
        bool top = false;
        bool used = false;
    };
    struct ContourPoint {
        Point point;
        bool contourStart = false;
    };

    AutohintGlyphOrvanta(const Options::T1Autohint& options, Transfer* output);
    ~AutohintGlyphOrvanta() override;
    void init();

    // Transfer events.
    bool layer_begin(double, double, const std::string&, bool, bool, int) override;
    // Shapes must be entered for a layer's contours to arrive at all.
    bool shape_begin(const std::string&, int, bool) override { return true; }
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void closepath() override { closePending = true; }
    void contour_end(bool) override;
    void hint(double position, double width, bool horizontal) override;
    void font_value(int id, double value) override;
    void zone(double position, double width, bool top, bool isType1, bool isFamily, const std::string& name,
              const std::map<unsigned short, short>& program) override;

    void run(bool horizontal, bool vertical) override;
    void setHintReplacement(bool on) override { hintReplacement = on; }

    // Replacement programs.
    void buildHintProgram(Transfer* receiver);
    void autoReplace(Layer* layer);
    bool hintsOverlap(Layer* layer);

    double unitsPerEm = 1000;
    bool acceptHints = false;
    bool hintReplacement = true;
    std::vector<Candidate> hCandidates, vCandidates;
    std::vector<Segment> hSegments, vSegments;
    std::vector<BlueVector> blueVectors;
    std::vector<ExtremePoint> extremes;
    double mergeTolerance = 2;
    Rect glyphBox, segmentBox;
    std::vector<Hint> hHints, vHints;
    std::vector<Zone> zones;
    Matrix coverageMatrix;
    std::vector<ContourPoint> points;
    bool closePending = false;

    std::list<HintCommand> activeHints, replaceProgram;
    int stepPoint = 0, replacePoint = 1, currentPoint = 0, contourStart = 0, pointCount = 0;
    bool needReplace = false;

    Point startPoint, firstAfterStart, secondAfterStart, currentOn, curveControl1, previous;
    bool justMoved = false, lastWasCurve = false, lastWasOff = false, firstIsCurve = false;

    int isInBlues(double y) const;
    bool testPointHintH(int k, const Hint& h) const;
    bool testPointHintV(int k, const Hint& h) const;
    bool emptyHintH(int j) const;
    bool emptyHintV(int j) const;
    bool exist(int i, const std::vector<Hint>& hints, int code) const;
    std::list<HintCommand>::iterator findOverlap(int i, const std::vector<Hint>& hints, int code);
    bool findProgramRecord(int code) const;
    static bool checkOverlap(const std::vector<int>& h, const std::vector<int>& v, const std::vector<Hint>& hh,
                             const std::vector<Hint>& vv);

private:
    void addPoint(const Point& p, bool start);
    bool finishCurve(bool join, const Point& q1, const Point& q2);
    void processCusp(const Point& p, const Point& q, const Point& r);
    void processVector(const Point& a, const Point& b, int kind, bool longTangent);
    void addLine(std::vector<Candidate>& candidates, const Segment& s, double scale, double offset);
    void stemPass(std::vector<Candidate>& c, bool vertical);
    int testHint(const std::vector<Candidate>& c, int a, int b, bool vertical) const;
    void makeHint(const std::vector<Candidate>& c, int i, int j, bool vertical);
    void addGhost(double y, bool top);
    bool isHintHere(double y) const;

    void getPrevNext(int k, int& prev, int& next) const;
    bool touches(int k, const Hint& h, bool horizontal) const;
    bool addOverlap(int i, bool allowSwap, bool closing, bool horizontal);
    void makeStep(int k, bool closing);
    void makeReplace(bool closing);
};

} // namespace ts
