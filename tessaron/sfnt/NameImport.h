// The style's names and style-link flags from the name, head and OS/2 tables of a font being read.
#pragma once

#include "tessaron/core/StyleFlags.h"
#include "tessaron/core/StyleNames.h"

#include <string>

namespace ot {

class tHead;
class tName;
class tOS2;

// The naming modes of the import options.
enum class NamesGrouping { Smart = 0, Apple = 1, Windows = 2, PostScript = 3, Single = 4 };

// False, changing nothing, without a name table.
bool parseNameTable(bool cff, NamesGrouping grouping, bool readMacSpecificNaming, tHead* head, tName* name,
                    tOS2* os2, ts::StyleNames& names, ts::StyleFlags& flags);

// Drops leading control characters and blanks; an empty result becomes the fallback.
void fixTheName(std::string& name, std::string const& fallback);

} // namespace ot
