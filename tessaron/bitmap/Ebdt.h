// The embedded bitmap data table ("EBDT", or "CBDT" for colour strikes): the strikes' images.
#pragma once

#include "tessaron/bitmap/BitmapTable.h"
#include "tessaron/sfnt/Table.h"

#include <list>

namespace ts {
class Style;
}

namespace ot {

class tEblc;

class tEbdt : public Table {
public:
    std::list<BitmapTable> strikes;

    tEbdt();
    ~tEbdt() override = default;

    void init();
    // Loads the companion location table first.
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    // Rebuilds the strikes from the "ppm.N" layers of the file's glyphs.
    void prepareBitmaps(ts::Style* style);

    BitmapTable* findPPM(int ppem);
    bool hasPPM(int ppem);

private:
    tEblc* companion(bool load);
};

} // namespace ot
