// The names that a Type 1 font dictionary gives itself.
#pragma once

#include <string>

namespace t1 {

struct T1Data {
    std::string fullName;
    std::string fontName; // the /FontName without its slash
    std::string familyName;
    std::string weight;
    bool fixedPitch = false;
    double italicAngle = 0;
};

} // namespace t1
