// Affine matrices: composition, inversion, decomposition and the matrix element.
#include "tessaron/geometry/Matrix.h"

#include <cmath>
#include <stdexcept>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathMatrixAlgo.h>
#include <Imath/ImathVec.h>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/Strings.h"

namespace ts {

// Does the arithmetic of 2x3 affine matrices and splits them into scale, shear, rotation and
// offset. The rows are (xScale, xyScale), (yxScale, yScale) and the offset, used with row vectors,
// so in a product the left matrix acts first. Inversion rests on the determinant, decomposition on
// Imath. Equality allows for rounding, while the determinant test is exact.
bool Matrix::operator==(const Matrix& m) const
{
    return equalUlps(xScale, m.xScale) && equalUlps(xyScale, m.xyScale) && equalUlps(yxScale, m.yxScale)
           && equalUlps(yScale, m.yScale) && equalUlps(xOffset, m.xOffset) && equalUlps(yOffset, m.yOffset);
}

// The offset of this matrix passes through m before m's own is added. Scaling by 2 times a shift
// by 10 gives offset 10; the shift times the scaling gives 20.
Matrix Matrix::operator*(const Matrix& m) const
{
    const double a = xScale, b = xyScale, c = yxScale, d = yScale, e = xOffset, f = yOffset;
    return Matrix(a * m.xScale + b * m.yxScale, a * m.xyScale + b * m.yScale,
                  c * m.xScale + d * m.yxScale, c * m.xyScale + d * m.yScale,
                  e * m.xScale + f * m.yxScale + m.xOffset, e * m.xyScale + f * m.yScale + m.yOffset);
}

Matrix& Matrix::operator*=(const Matrix& m)
{
    *this = *this * m;
    return *this;
}

// Scales the offset as well, as if a uniform scaling were applied after this matrix.
void Matrix::scale(double s)
{
    xScale *= s;
    xyScale *= s;
    yxScale *= s;
    yScale *= s;
    xOffset *= s;
    yOffset *= s;
}

// Rotates each row, offset included, by the angle in degrees. At 90 the row (1, 0) becomes (0, 1).
void Matrix::slant(double angle)
{
    const double t = angle * M_PI / 180.0;
    const double ct = std::cos(t), st = std::sin(t);
    auto rotate = [ct, st](double& u, double& v) {
        // Both results need the old u and v, so neither may be overwritten before both are
        // computed.
        double nu = u * ct - v * st;
        double nv = u * st + v * ct;
        u = nu;
        v = nv;
    };
    rotate(xScale, xyScale);
    rotate(yxScale, yScale);
    rotate(xOffset, yOffset);
}

// Returns degrees: yxScale 0.2 with xScale 1 gives about 11.3. A zero xScale yields 0 instead of a
// division by zero.
double Matrix::slant() const
{
    if (xScale == 0)
        return 0;
    return std::atan(yxScale / xScale) * 57.29577951308232;
}

double Matrix::determinant() const
{
    return xScale * yScale - xyScale * yxScale;
}

bool Matrix::invertible() const
{
    return determinant() != 0;
}

// A singular matrix is left unchanged and reported as false. Scale 2 with xOffset 10 has
// determinant 4 and gets the new xOffset -20 / 4 = -5.
bool Matrix::invert()
{
    const double det = determinant();
    if (det == 0)
        return false;
    const double a = xScale, b = xyScale, c = yxScale, d = yScale, e = xOffset, f = yOffset;
    *this = Matrix(d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det);
    return true;
}

// The result of invert() is not passed on: a singular matrix comes back as a plain copy.
Matrix Matrix::inverted() const
{
    Matrix m(*this);
    m.invert();
    return m;
}

// Angles are in radians. On failure only offset has been written, so the other outputs must not be
// used.
bool Matrix::interprete(Point& scale, Point& offset, double& angle, double& shear) const
{
    const double a = xScale, b = xyScale, c = yxScale, d = yScale;
    offset = Point(xOffset, yOffset);
    // A plain mirror in x and, below, a swap of the axes have fixed answers and skip the
    // decomposition.
    if (a == -1 && d == 1 && std::fabs(b) < 1e-10 && std::fabs(c) < 1e-10) {
        angle = 0;
        shear = 0;
        scale = Point(-1, 1);
        return true;
    }
    if (b == 1 && c == 1 && std::fabs(a) < 1e-10 && std::fabs(d) < 1e-10) {
        angle = M_PI / 2;
        shear = 0;
        scale = Point(-1, 1);
        return true;
    }
    // Imath does not notice NaN or infinite values and would report a decomposition of garbage.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return false;
    const double a1 = std::fabs(a) <= 1e-5 ? 0 : a;
    const double d1 = std::fabs(d) <= 1e-5 ? 0 : d;
    // Imath also uses row vectors, so the rows go in unchanged. Extraction strips scale and shear
    // from m and leaves the rotation.
    Imath::Matrix33<double> m(a1, b, 0, c, d1, 0, 0, 0, 1);
    Imath::Vec2<double> scl(1, 1);
    double shr = 0;
    try {
        if (!Imath::extractAndRemoveScalingAndShear(m, scl, shr, true))
            return false;
    } catch (const std::exception&) {
        // A row of zero length (or NaN values) cannot be decomposed.
        return false;
    }
    auto normalised = [](double px, double py) {
        double l = std::sqrt(px * px + py * py);
        return l == 0 ? Point(px, py) : Point(px / l, py / l);
    };
    const Point u = normalised(m[0][0], m[0][1]);
    const Point v = normalised(m[1][0], m[1][1]);
    // For a rotation by t the rows are (cos t, sin t) and (-sin t, cos t), so the minus sign
    // restores t: at 30 degrees, v.x is -0.5 and the angle is positive.
    angle = -std::atan2(v.x, u.x);
    scale = Point(scl.x, scl.y);
    shear = shr;
    if (std::fabs(a) <= 1e-5)
        scale.x = 0;
    if (std::fabs(d) <= 1e-5)
        scale.y = 0;
    return true;
}

void Matrix::send(Transfer& t) const
{
    t.matrix(*this);
}

// A reader has to assume 1 for the two main scales and 0 for the rest when an attribute is absent;
// the identity writes none.
void Matrix::xml(std::ostream& out) const
{
    out << "<matrix";
    // Only values that differ from the identity; a NaN differs.
    if (!(xScale == 1))
        out << __v("xScale", xScale);
    if (!(xyScale == 0))
        out << __v("xyScale", xyScale);
    if (!(yxScale == 0))
        out << __v("yxScale", yxScale);
    if (!(yScale == 1))
        out << __v("yScale", yScale);
    if (!(xOffset == 0))
        out << __v("xOffset", xOffset);
    if (!(yOffset == 0))
        out << __v("yOffset", yOffset);
    out << " />" << std::endl;
}

} // namespace ts
