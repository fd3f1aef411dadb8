// Vertical metrics: defaults, rescaling to a new em, streaming and the XML dump of non-default values.
#include "tessaron/core/StyleMetrics.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/support/Strings.h"

namespace ts {

// Keeps a set of vertical metrics in step with its em size, from proportional defaults through
// rescaling to output. The em is the shared base: init derives the heights from it, setUPM
// multiplies the stored lengths by the ratio of new to old, and xml rebuilds the defaults for it
// to find what differs. The dictionary is left alone by init but is scaled, searched, sent and
// dumped along with the fields.
void StyleMetrics::init(double u)
{
    upm = u;
    ascender = 0.75 * u;
    descender = -0.25 * u;
    lineGap = 0.1 * u;
    safeTop = 0.75 * u;
    safeBottom = 0.25 * u;
    capsHeight = 0.7 * u;
    xHeight = 0.5 * u;
    italicAngle = 0;
    caretOffset = 0;
    underlinePosition = -0.1 * u;
    underlineThickness = 0.05 * u;
    curveTension = 0.6;
    measurementLine = 0.25 * u;
}

void StyleMetrics::setUPM(double n)
{
    if (n == upm)
        return;
    // The ratio needs the old em, which must not be zero, so it is taken before upm is
    // overwritten. Going from 1000 to 2000 gives r = 2 and moves an ascender of 750 to 1500.
    // Angle, tension, width and weight are not lengths and stay as they are.
    const double r = n / upm;
    upm = n;
    for (double* v : {&ascender, &descender, &lineGap, &safeTop, &safeBottom, &capsHeight, &xHeight, &caretOffset,
                      &underlinePosition, &underlineThickness, &measurementLine})
        *v *= r;
    for (auto& entry : dict)
        entry.second *= r;
    matrix *= Matrix(r, 0, 0, r, 0, 0);
}

bool StyleMetrics::findValue(const std::string& key, double& out) const
{
    auto it = dict.find(key);
    if (it == dict.end())
        return false;
    out = it->second;
    return true;
}

void StyleMetrics::send(Transfer& t) const
{
    t.font_value(0, upm);
    t.font_value(1, ascender);
    t.font_value(2, descender);
    t.font_value(3, lineGap);
    t.font_value(4, safeTop);
    t.font_value(5, safeBottom);
    t.font_value(7, capsHeight);
    t.font_value(6, xHeight);
    t.font_value(10, width);
    t.font_value(9, weight);
    t.font_value(8, italicAngle);
    t.font_value(11, underlinePosition);
    t.font_value(12, underlineThickness);
    for (const auto& entry : dict)
        t.font_value(entry.first, entry.second);
    t.matrix(matrix);
}

void StyleMetrics::xml(std::ostream& out) const
{
    out << "<metrics" << __v("upm", upm);
    StyleMetrics ref;
    // Defaults are rebuilt for this em, so at upm 2000 an ascender of 1500 is left out. The
    // comparison is exact, and upm itself is written unconditionally because the omitted values
    // can only be derived from it.
    ref.init(upm);
    struct Field { const char* name; double StyleMetrics::*member; };
    static const Field fields[] = {
        {"ascender", &StyleMetrics::ascender},
        {"descender", &StyleMetrics::descender},
        {"lineGap", &StyleMetrics::lineGap},
        {"safeTop", &StyleMetrics::safeTop},
        {"safeBottom", &StyleMetrics::safeBottom},
        {"capsHeight", &StyleMetrics::capsHeight},
        {"xHeight", &StyleMetrics::xHeight},
        {"width", &StyleMetrics::width},
        {"weight", &StyleMetrics::weight},
        {"italicAngle", &StyleMetrics::italicAngle},
        {"caretOffset", &StyleMetrics::caretOffset},
        {"underlinePosition", &StyleMetrics::underlinePosition},
        {"underlineThickness", &StyleMetrics::underlineThickness},
        {"measurementLine", &StyleMetrics::measurementLine},
        {"curveTension", &StyleMetrics::curveTension},
    };
    for (const Field& f : fields)
        if (this->*f.member != ref.*f.member)
            out << __v(f.name, this->*f.member);
    out << ">\n";
    if (!matrix.isIdentity())
        matrix.xml(out);
    Glyph::xml_dict("dict", out, dict);
    out << "</metrics>\n";
}

} // namespace ts
