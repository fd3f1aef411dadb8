// Numbers formatted while a font is read or built use a point as decimal separator: this switches
// the calling thread, and only it, to the "C" numeric locale for the lifetime of the object.
#pragma once

#include <locale.h>

namespace ot {

class NumericLocale {
public:
    NumericLocale();
    ~NumericLocale();

    NumericLocale(NumericLocale const&) = delete;
    NumericLocale& operator=(NumericLocale const&) = delete;

private:
    locale_t c_ = locale_t(0);
    locale_t previous_ = locale_t(0);
};

} // namespace ot
