// Emptying the working records of the metadata reader.
#include "tessaron/woff/WoffMetaData.h"

namespace woff {

void TextRecord::clear()
{
    lang.clear();
    dir = Dir::ltr;
    className.clear();
    content.clear();
}

void Item::clear()
{
    id.clear();
    names.clear();
    values.clear();
}

void Extension::clear()
{
    id.clear();
    names.clear();
    items.clear();
}

} // namespace woff
