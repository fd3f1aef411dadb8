// The intermediate model of a Lumivera picture font: glyph definitions with their picture sets,
// the Unicode map and the pictures, collected while the document is read.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lmv {

struct LmvShape {
    int kind = 0; // 0 embedded in the document, 1 a file named by the reference
    std::string reference;
    int ppm = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int baseX = 0, baseY = 0;
    int deltaX = 0, deltaY = 0;

    static bool shape_ppm_less(LmvShape const& a, LmvShape const& b) { return a.ppm < b.ppm; }
};

struct LmvImageRecord {
    int type = 1; // 1 photo, 2 SVG
    std::string id;
    int shiftX = 0, shiftY = 0;
    std::vector<LmvShape> shapes;
};

struct LmvGlyph {
    std::string name;
    std::vector<LmvImageRecord> images;
};

enum LmvPictureType { ptNone = 0, ptPhoto = 1, ptSvg = 2 };

class LmvPicture {
public:
    std::string id;
    virtual ~LmvPicture() = default;
    virtual LmvPictureType type() const { return ptNone; }
};

class LmvPicturePhoto : public LmvPicture {
public:
    ts::Bitmap bitmap;
    LmvPictureType type() const override { return ptPhoto; }
};

class LmvPictureSvg : public LmvPicture {
public:
    ts::Matrix matrix;
    double scale = 1.0;
    std::list<ts::Shape> shapes;
    LmvPictureType type() const override { return ptSvg; }
};

class LmvFont {
public:
    std::multimap<std::string, uint32_t> map;
    std::vector<LmvGlyph> glyphs;
    std::vector<std::unique_ptr<LmvPicture>> pictures;

    int findGlyph(std::string const& name) const;
    // Ignoring letter case.
    int findPicture(std::string const& id) const;
};

} // namespace lmv
