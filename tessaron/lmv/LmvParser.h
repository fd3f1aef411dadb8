// The event reader of Lumivera documents: collects the intermediate model while the document is
// read, then converts it into the package once.
#pragma once

#include "tessaron/core/KerningValues.h"
#include "tessaron/lmv/LmvFont.h"
#include "tessaron/core/FontStyleMetrics.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/support/XmlParser.h"
#include "tessaron/svg/SvgPictureParser.h"

#include <list>
#include <memory>
#include <sstream>
#include <string>

namespace ts {
class Font;
class Layer;
class Package;
class Style;
class Glyph;
} // namespace ts

namespace xml {
class UriReader;
} // namespace xml

namespace lmv {

struct LmvImport {
    // Only the header and the definitions before "data" are read; no picture is loaded.
    bool headerOnly = false;
};

class LmvParser : public xml::XmlParser {
public:
    explicit LmvParser(xml::UriReader* reader) : reader_(reader) {}
    ~LmvParser() override;

    bool validate() const { return reader_ != nullptr; }
    bool go(std::istream* in, ts::Package& package, LmvImport const& options);

    void startElement(char const* name, char const** attributes) override;
    void endElement(char const* name) override;
    void contentData(char const* text, int length) override;

    void headerPostProcessing();
    bool LMV2Font();
    bool LMV2FontGlyph(LmvGlyph const& definition, ts::Glyph& glyph);
    bool LMV2FontShapes(int type, LmvShape const& shape, ts::Layer& layer);
    bool LMV2FontShapePhoto(LmvShape const& shape, ts::Layer& layer);
    bool LMV2FontShapesSvg(LmvShape const& shape, ts::Layer& layer);

    int readPicturePng();
    int readPicturePng(std::unique_ptr<LmvPicturePhoto> picture, std::istream& in, int mode);
    int readPicturePng(std::istream& in, std::string const& reference);
    int readPictureSvg();
    int readPictureSvg(std::unique_ptr<LmvPictureSvg> picture, std::istream& in, bool embedded);
    int readPictureSvg(std::istream& in, std::string const& reference);

    static int count_attr(char const** attributes);
    void init();
    void done();

    LmvFont const& model() const { return font_; }

private:
    // The picture a shape names, loaded from its file on first use; null when there is none.
    LmvPicture* picture(LmvShape const& shape, LmvPictureType type);
    void writeStartTag(char const* name, char const** attributes);

    int mode_ = 0;
    std::unique_ptr<LmvPicturePhoto> photo_;
    std::unique_ptr<LmvPictureSvg> svgPicture_;
    ts::Font* target_ = nullptr;
    ts::Style* style_ = nullptr;
    LmvImport options_;
    xml::FontStyleMetrics metrics_;
    LmvFont font_;
    std::list<ts::Pair> pairs_;
    LmvGlyph glyph_;
    LmvShape shape_;
    LmvImageRecord image_;
    std::string text_;
    std::stringstream png_;
    std::stringstream svg_;
    bool header_ = false;
    bool data_ = false;
    xml::UriReader* reader_;
    xml::PngReader pngReader_;
    svg::SvgPictureParser svgParser_;
};

} // namespace lmv
