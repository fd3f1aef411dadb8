// The cap of one stroke end: its kind and the four values that shape it.
#pragma once

namespace ts {

struct CapParams {
    enum CapKind { Butt = 0, Square = 1, Round = 2, Horizontal = 3, Vertical = 4, Fixed = 5 };

    // 0 butt, 1 square, 2 round, 3 horizontal, 4 vertical, 5 fixed; other values mean no cap.
    int kind = 0;
    double offset = 0;
    double shaping = 0;
    double rotation = 0;
    double curvature = 0.554;

    CapParams() = default;
    explicit CapParams(int k) : kind(k) {}

    // Whether the cap differs from the plain cap of its kind.
    bool isComplex() const;
    bool operator==(const CapParams& o) const;
    bool operator!=(const CapParams& o) const { return !(*this == o); }
    // Master interpolation: the kind is the larger of the two, the values add or subtract.
    CapParams& operator+=(const CapParams& o);
    CapParams& operator-=(const CapParams& o);
    CapParams& operator*=(double f);
    CapParams operator+(const CapParams& o) const { return CapParams(*this) += o; }
    CapParams operator-(const CapParams& o) const { return CapParams(*this) -= o; }
    CapParams operator*(double f) const { return CapParams(*this) *= f; }
    void setAngle(double a) { rotation = a; }
    // Angle of the cap's end line: 0 vertical, the rotation for a fixed cap, 90 otherwise.
    double angle() const;
};

} // namespace ts
