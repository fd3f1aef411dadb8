// The SVG colour keywords, looked up by name when reading and by value when writing.
#pragma once

#include "tessaron/geometry/Color.h"

namespace svg {

// The table is one process-wide array that every lookup sorts in place for its binary search, so
// colour lookups run on one thread at a time: the SVG readers and writer run on their caller's.
class ColorNames {
public:
    struct Record {
        char name[24];
        int red;
        int green;
        int blue;
    };
    static constexpr int numOfElements = 147;
    static constexpr int sizeOfElement = sizeof(Record);
    static Record colorNames[numOfElements];

    // The name of the colour, or null when no keyword has exactly its red, green and blue.
    static char const* findColorName(ts::Color const& c);
    // The record of a keyword (any case); throws SvgParserException 3 when there is none.
    static Record const* findColorValue(char const* name);
    static int cmpColorNames(void const* a, void const* b);
    static int cmpColorValues(void const* a, void const* b);
};

} // namespace svg
