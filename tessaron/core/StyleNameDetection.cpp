// Weight, width and other words detected from a free style name, and completion of a style's missing names.
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/StyleNames.h"
#include "tessaron/core/Target.h"

#include <cctype>

namespace ts {

// Fills the word fields of a style, from a free style name or from its own metrics. The width and
// weight detectors first reset their field to a default word, then overwrite it on a hit and
// return the class found. autoCorrection fills only names that are still empty, in an order that
// lets later names use earlier ones.
double StyleNames::detectWidth(const std::string& styleName, bool flag)
{
    width = "Normal";
    const int c = Target::detectWidth(styleName, flag);
    if (c == 0)
        return 0;
    // The detector took flag by reference, so it now holds the mono flag of the row found, not the
    // caller's value.
    width = Font::widthName(unsigned(c), flag);
    return c;
}

double StyleNames::detectWeight(const std::string& styleName)
{
    weight = "Regular";
    unsigned long length = 0;
    int weightClass = 0;
    if (Font::knownWeight(styleName, length, weightClass) < 0)
        return 0;
    weight = Font::weightName(unsigned(weightClass));
    return weightClass;
}

void StyleNames::detectOther(std::string styleName)
{
    if (styleName.empty())
        return;
    other.clear();
    for (char c : Target::detectOther(styleName))
        if (std::isalpha(static_cast<unsigned char>(c)))
            other += c;
}

void Style::autoCorrection()
{
    if (names.sgn.empty())
        names.sgn = Target(this).makeSGN(31, false);
    if (names.slope.empty())
        names.slope = metrics.italicAngle == 0 ? "Plain" : "Italic";
    if (names.weight.empty())
        names.weight = Font::weightName(unsigned(int(metrics.weight)));
    if (names.width.empty())
        names.width = Font::widthName(unsigned(int(metrics.width)), false);
    // Each name gets a fresh Target, which copies the words filled in so far. The ffn and psn
    // below are built from this tsn, so it has to be set before them.
    if (names.tsn.empty())
        names.tsn = Target(this).makeTSN(31);
    if (names.ffn.empty())
        names.ffn = Target(this).makeFFN(31);
    if (names.psn.empty())
        names.psn = Target(this).makePSN(29);
    if (names.version.empty())
        names.version = "1.0";
}

} // namespace ts
