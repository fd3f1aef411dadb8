// The vertical metrics of a style (ts::Style::Metrics): heights as fractions of the em by default.
#pragma once

#include "tessaron/geometry/Matrix.h"

#include <map>
#include <ostream>
#include <string>

namespace ts {

class Font;
class Transfer;

struct StyleMetrics {
    double upm;
    double ascender;
    double descender;
    double lineGap;
    double safeTop;
    double safeBottom;
    double capsHeight;
    double xHeight;
    double width = 5;
    double weight = 400;
    double italicAngle;
    double caretOffset;
    double underlinePosition;
    double underlineThickness;
    double curveTension;
    double measurementLine;
    Matrix matrix;
    std::map<std::string, double> dict;

    StyleMetrics() { init(1000); }
    // Width, weight, matrix and dict stay as they are.
    void init(double upm);
    void setUPM(double newUpm);
    bool findValue(const std::string& key, double& out) const;
    void send(Transfer& t) const;
    void xml(std::ostream& out) const;

    // Heights proposed from the boxes of h/b, p/q, H/I and x/y; the current value without a font or glyph.
    double autoAscender(Font* font) const;
    double autoDescender(Font* font) const;
    double autoCapsHeight(Font* font) const;
    double autoXHeight(Font* font) const;
    double autoLineGap(Font* font) const;
};

} // namespace ts
