// The font options record: key and value pairs, one table serving the reader and the writer.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Packed.h"

namespace ykb {

class PackedIn;

// Keys stop at 100; a key the table does not know is followed by one value and ends the record.
bool readFontOptions(PackedIn& pa, ts::Options::Font& options);
bool writeFontOptions(ts::Packed& pa, ts::Options::Font const& options);

} // namespace ykb
