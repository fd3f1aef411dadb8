// SVG colour keyword lookups and the reader errors' message.
#include "tessaron/svg/ColorNames.h"

#include "tessaron/svg/SvgParserException.h"
#include "tessaron/support/Strings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace svg {

// Looks up colour keywords by name or by value in one shared table, and prints the reader's error
// code. The two lookups need different orders, so each sorts the table with its own comparison
// before its binary search. The pointers they return refer to slots of that table, so a later
// lookup in the other order can put a different colour behind them.
void SvgParserException::say() const
{
    std::cerr << "Error while opening SVG font: " << code << std::endl;
}

int ColorNames::cmpColorNames(void const* a, void const* b)
{
    return std::strcmp(static_cast<Record const*>(a)->name, static_cast<Record const*>(b)->name);
}

int ColorNames::cmpColorValues(void const* a, void const* b)
{
    auto const* x = static_cast<Record const*>(a);
    auto const* y = static_cast<Record const*>(b);
    if (x->red != y->red) return x->red < y->red ? -1 : 1;
    if (x->green != y->green) return x->green < y->green ? -1 : 1;
    if (x->blue != y->blue) return x->blue < y->blue ? -1 : 1;
    return 0;
}

ColorNames::Record const* ColorNames::findColorValue(char const* name)
{
    // Longer names are refused up front. The zeroed key then keeps its terminator, since at most
    // 23 of its 24 bytes are written.
    if (!name || std::strlen(name) >= 22) throw SvgParserException(3);
    Record key{};
    std::string const lower = ts::stolower(name);
    std::strncpy(key.name, lower.c_str(), sizeof key.name - 1);
    std::qsort(colorNames, numOfElements, sizeOfElement, cmpColorNames);
    void const* found = std::bsearch(&key, colorNames, numOfElements, sizeOfElement, cmpColorNames);
    if (!found) throw SvgParserException(3);
    return static_cast<Record const*>(found);
}

char const* ColorNames::findColorName(ts::Color const& c)
{
    auto byte = [](double x) {
        // Written as a negation so that NaN also gives 0; 0.5 becomes 128.
        if (!(x >= 0)) return 0;
        if (x > 1) return 255;
        return static_cast<int>(std::round(x * 255.0));
    };
    Record key{};
    key.red = byte(c.r);
    key.green = byte(c.g);
    key.blue = byte(c.b);
    std::qsort(colorNames, numOfElements, sizeOfElement, cmpColorValues);
    void const* found = std::bsearch(&key, colorNames, numOfElements, sizeOfElement, cmpColorValues);
    return found ? static_cast<Record const*>(found)->name : nullptr;
}

} // namespace svg
