// The standard bitmap graphics table ("sbix"): per-size strikes of glyph images.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <vector>

namespace ot {

class tHead;
class tGlyf;

struct SbixRecord {
    ts::Bitmap bitmap;
    int ppem = 0;
    uint32_t offset = 0;
    // Where the picture lies in font units (xMin, yMin, xMax, yMax); boxEmpty until recalc
    // places a picture.
    double box[4] = {0, 0, 0, 0};
    bool boxEmpty = true;
};

class tSbix : public Table {
public:
    tHead* head = nullptr;
    tGlyf* glyf = nullptr;
    int ppem = 0;
    std::vector<SbixRecord> records;

    tSbix();
    ~tSbix() override = default;

    void init();
    // Puts every strike's images straight into the outline table's glyphs.
    void get(Stream* in) override;
    // Writes one strike of PNG images from the records of recalc.
    void put(Stream* out) override;
    // One bitmap per glyph from its active layer; the most frequent size becomes the strike's.
    void recalc() override;
};

// 1 "png ", 2 "emjc", 3 "tiff", 4 "jpg ", 5 "pdf ", 0 any other type.
int detect_sbix_data_type(const char* type);

} // namespace ot
