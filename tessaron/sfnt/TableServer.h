// An abstract source of whole tables, such as the installed system fonts.
#pragma once

#include "tessaron/sfnt/Tag.h"

#include <string>

namespace ot {

class TableServer {
public:
    // The table's bytes with `length` set; null when the font has no such table.
    virtual char const* getTable(Tag const& tag, unsigned& length) = 0;
    virtual bool hasTable(Tag const& tag) = 0;
    virtual std::string getFontId() = 0;

protected:
    ~TableServer() = default;
};

} // namespace ot
