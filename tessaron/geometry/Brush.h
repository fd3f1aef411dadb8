// Brushes of the paint model: the fill (body) and the stroke (pen) of shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaron/geometry/CapParams.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Gradient.h"

namespace ts {

class Transfer;

struct Brush {
    enum BrushType : int32_t { Empty = 0, Solid = 1, Gradient = 2, Pattern = 3 };

    BrushType kind = Empty;
    double thickness = 1.0;
    double proportion = 0.5; // the part of the width inside the outline is 1 - proportion
    Color solid;
    ts::Gradient gradient;
    std::string pattern;   // SVG pattern of a Pattern brush
    std::string reference; // unresolved paint reference
    double contrast = 1.0;
    double angle = 0.0;
    double strokeScale = 1.0;
    bool remove_overlap = true;
    CapParams cap0; // start of an open stroke
    CapParams cap1; // end of an open stroke
    int32_t join = 2; // 0 bevel, 1 round, 2 miter
    double miter_limit = 3.0;

    Brush() = default;
    explicit Brush(BrushType k) : kind(k) {}

    // "Empty", "Solid", "Gradient"; a pattern has no text name.
    static const char* kindName(BrushType k);

    bool isEmptyPen() const { return kind == Empty; }
    bool isConical() const { return kind == Gradient && gradient.kind == 3; }
    bool isComplexPen() const;
    bool compareFill(const Brush& o) const;
    bool operator==(const Brush& o) const;
    bool operator!=(const Brush& o) const { return !(*this == o); }

    // Takes the larger kind; returns the colour to combine with.
    Color update_kind(const Brush& o);
    Brush& operator+=(const Brush& o);
    Brush& operator-=(const Brush& o);
    Brush& operator*=(double f);
    Brush operator+(const Brush& o) const;
    Brush operator-(const Brush& o) const;
    Brush operator*(double f) const;

    void send(Transfer& t) const;
    void setOpacity(double o);
    void updateGradientMtx();
};

// The brushes of a layer as one operand of interpolation.
struct BrushesMath {
    std::vector<Brush> brushes;

    BrushesMath operator+(const BrushesMath& o) const;
    BrushesMath operator-(const BrushesMath& o) const;
    BrushesMath operator*(double f) const;
};

} // namespace ts
