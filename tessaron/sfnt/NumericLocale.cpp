// Per-thread "C" numeric locale: other threads keep formatting numbers in theirs meanwhile.
#include "tessaron/sfnt/NumericLocale.h"

namespace ot {

NumericLocale::NumericLocale()
{
    locale_t current = uselocale(locale_t(0));
    // The thread's other categories stay as they are; only LC_NUMERIC becomes "C".
    locale_t base = current == LC_GLOBAL_LOCALE ? duplocale(LC_GLOBAL_LOCALE) : duplocale(current);
    if (!base) return;
    c_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!c_) {
        freelocale(base);
        return;
    }
    previous_ = uselocale(c_);
}

NumericLocale::~NumericLocale()
{
    if (!c_) return;
    uselocale(previous_);
    freelocale(c_);
}

} // namespace ot
