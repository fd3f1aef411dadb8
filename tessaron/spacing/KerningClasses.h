// Kerning classes from the shapes of glyph sides: the records of one class build and the
// orderings it sorts them by.
#pragma once

#include <string>
#include <vector>

namespace ts {

class Glyph;

struct BuildKerningClassRecord {
    std::string leftProfile;
    std::string rightProfile;
    Glyph* glyph = nullptr; // null until measured
    int script = 0;         // 0 when scripts are not separated; -1 without a usable code point
};

// The orderings reach the records through the instance, so class builds on different threads
// never share them.
class KerningClassOrder {
public:
    explicit KerningClassOrder(const std::vector<BuildKerningClassRecord>& records) : records_(records) {}
    bool comparekclassesleft(int a, int b) const;
    bool comparekclassesright(int a, int b) const;
    bool comparekclassesboth(int a, int b) const;

private:
    bool compareSide(int a, int b, std::string BuildKerningClassRecord::*side) const;
    const std::vector<BuildKerningClassRecord>& records_;
};

// The script property value of the glyph's code point; -1 without one (and for a null glyph).
int glyphScript(const Glyph* glyph);

} // namespace ts
