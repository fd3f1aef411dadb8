// Colours of the paint model: red, green, blue and alpha as doubles, nominally 0 to 1, never clamped.
#pragma once

#include <string>

namespace ts {

class Transfer;

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    Color() = default;
    Color(double red, double green, double blue, double alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Two fully transparent colours are equal whatever their channels; else each channel within 1e-5.
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }

    // "#" and four groups of four lower-case hexadecimal digits (r, g, b, a scaled to 0..65535).
    std::string toString() const;
    // Reads the form of toString; any other text leaves the colour unchanged.
    void fromString(const std::string& s);

    void send(Transfer& t) const;

    // Hue as a fraction of the full circle, saturation and lightness in 0..1.
    void setHue(double h, double s, double l, double alpha);
    // Hue in degrees (-1 when undefined), saturation, lightness and alpha.
    void getHSL(double& h, double& s, double& l, double& alpha) const;
    // HSV hue as a fraction of the full circle; -1/360 when undefined.
    double hue() const;
    double saturation() const;
    // The HSV value: the largest channel.
    double lighness() const;
    // CIE XYZ of the sRGB colour, white at Y = 100.
    void xyz(double& X, double& Y, double& Z) const;
    void lab(double& L, double& A, double& B) const;
    void fromLab(double L, double A, double B, double alpha);
};

double hue_2_RGB(double p, double q, double t);
// HSV with the hue in degrees, -1 when undefined.
void RGBtoHSV(double r, double g, double b, double* h, double* s, double* v);

} // namespace ts
