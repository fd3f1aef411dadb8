// Reading Lumivera documents: the element handlers, the pictures and the conversion into a package.
#include "tessaron/lmv/LmvParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/UriBase.h"
#include "tessaron/support/XmlText.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace lmv {

namespace {

// Turns a Lumivera XML document into a package in two phases. The expat callbacks first collect
// glyph definitions, the Unicode map, kerning pairs, metrics and embedded pictures, and LMV2Font
// then converts that model once the parse has succeeded. What a callback does with a tag or text
// depends on header_, data_ and mode_, where mode_ is 0 outside pictures, 1 for photo and 2 for
// SVG. Embedded SVG is written back as text into svg_ and parsed a second time, while photo text
// gathers in png_. Pictures kept in files are opened during conversion, when a shape first asks
// for them.
bool is(char const* a, char const* b)
{
    return std::strcmp(a, b) == 0;
}

// The %i conversion picks the base from the prefix, so "0x41" gives 65, "65" gives 65 and "010"
// gives 8. Text without a leading number gives 0.
int scanInteger(char const* text)
{
    int v = 0;
    return std::sscanf(text, " %i", &v) == 1 ? v : 0;
}

ts::Matrix translation(double x, double y)
{
    return ts::Matrix(1, 0, 0, 1, x, y);
}

// Units per em over pixels per em; a shape without a pixel size is taken at one unit per pixel.
double scaleOf(double upm, int ppm)
{
    // With 1000 units per em, a shape at 50 pixels per em gets 20 units per pixel. The test also
    // keeps a zero size out of the division.
    return ppm > 0 ? upm / ppm : 1.0;
}

} // namespace

LmvParser::~LmvParser()
{
    done();
}

void LmvParser::init()
{
    options_ = LmvImport();
    mode_ = 0;
    header_ = data_ = false;
    photo_.reset();
    svgPicture_.reset();
}

// Drops a half-built picture that an interrupted parse may have left behind; go() calls this
// before it starts.
void LmvParser::done()
{
    photo_.reset();
    svgPicture_.reset();
}

// Counts strings, not pairs: expat's list alternates names and values up to a null, so two
// attributes give 4. A null list gives 0.
int LmvParser::count_attr(char const** attributes)
{
    int n = 0;
    while (attributes && attributes[n]) ++n;
    return n;
}

// The arguments are checked before any state changes. target_ and style_ are borrowed from the
// package, which must outlive the conversion. Names reach the style while parsing runs, but glyphs
// are added only after the parse has reported success.
bool LmvParser::go(std::istream* in, ts::Package& package, LmvImport const& options)
{
    if (!reader_ || !package.font || !package.style || !in || !in->good()) return false;
    done();
    mode_ = 0;
    header_ = data_ = false;
    target_ = package.font;
    style_ = package.style;
    options_ = options;
    // The SVG parser gets the same reader, so references are opened under the same rules as the
    // document's own picture files.
    svgParser_.contours.uriReader = reader_;
    if (!xml::XmlParser::go(in)) return false;
    return LMV2Font();
}

void LmvParser::writeStartTag(char const* name, char const** attributes)
{
    // Values go back through an XML parser: they are escaped as they are written.
    std::vector<std::string> escaped;
    // Odd places in the list hold values and even places hold names; names need no escaping.
    for (int i = 0; attributes && attributes[i]; ++i) escaped.push_back(i % 2 ? xml::makeSafeString(attributes[i], xml::xeUTF8) : attributes[i]);
    std::vector<char const*> list;
    // The pointers are taken only once escaped is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (auto const& s : escaped) list.push_back(s.c_str());
    list.push_back(nullptr);
    xml::putStartTag(name, list.data(), &svg_);
}

void LmvParser::startElement(char const* name, char const** attributes)
{
    // Clearing at each start tag leaves text_ with just the text of the innermost element by the
    // time its end tag arrives.
    text_.clear();
    // Inside an SVG picture no tag is interpreted here, so names such as "glyph" or "image" cannot
    // disturb the model being collected.
    if (mode_ == 2) {
        writeStartTag(name, attributes);
        return;
    }
    int const n = count_attr(attributes);
    if (is(name, "header")) {
        header_ = true;
    } else if (is(name, "glyph")) {
        glyph_.images.clear();
        // The id must be the first attribute; otherwise the glyph gets an empty name.
        glyph_.name = n >= 2 && is(attributes[0], "id") ? attributes[1] : "";
    } else if (is(name, "image") && !data_) {
        // Before "data" an image element is a record of the current glyph, and its shapes follow
        // as children. An unknown type leaves the default, photo.
        image_ = LmvImageRecord();
        for (int i = 0; i + 1 < n; i += 2) {
            char const* v = attributes[i + 1];
            if (is(attributes[i], "id")) image_.id = v;
            else if (is(attributes[i], "shift_x")) image_.shiftX = std::atoi(v);
            else if (is(attributes[i], "shift_y")) image_.shiftY = std::atoi(v);
            else if (is(attributes[i], "type")) image_.type = is(v, "photo") ? 1 : is(v, "svg") ? 2 : image_.type;
        }
    } else if (is(name, "image")) {
        std::string id;
        // An image without a type takes over the mode in force, which is how images inside a
        // "photo" element become photos without saying so.
        int mode = mode_;
        for (int i = 0; i + 1 < n; i += 2) {
            if (is(attributes[i], "id")) id = attributes[i + 1];
            else if (is(attributes[i], "type") && is(attributes[i + 1], "photo")) mode = 1;
            else if (is(attributes[i], "type") && is(attributes[i + 1], "svg")) mode = 2;
        }
        if (mode == 1) {
            photo_.reset(new LmvPicturePhoto);
            photo_->id = id;
            // Emptying a string stream takes both calls: str() replaces the text, while clear()
            // resets the end and failure flags left by an earlier read.
            png_.str(std::string());
            png_.clear();
        } else if (mode == 2) {
            svgPicture_.reset(new LmvPictureSvg);
            svgPicture_->id = id;
            svg_.str(std::string());
            svg_.clear();
            // The image element stands in for the root of the SVG text, so a root tag is opened
            // here and closed by endElement.
            xml::putStartTag("svg", nullptr, &svg_);
        }
        mode_ = mode;
    } else if (is(name, "shape")) {
        // The reference carries over from the shape before, so several sizes can share one picture
        // that is named once. The kind does not carry over and falls back to 0, embedded.
        std::string const reference = shape_.reference;
        shape_ = LmvShape();
        shape_.reference = reference;
        if (n >= 2) {
            shape_.kind = is(attributes[0], "system") || is(attributes[0], "file") ? 1 : 0;
            shape_.reference = attributes[1];
        }
    } else if (is(name, "ppm")) {
        if (n >= 2) shape_.ppm = std::atoi(attributes[1]);
    } else if (is(name, "bbox") || is(name, "base") || is(name, "delta")) {
        // These elements fill the shape that is currently open; endElement adds it to the image
        // when the shape closes.
        for (int i = 0; i + 1 < n; i += 2) {
            int const v = std::atoi(attributes[i + 1]);
            char const* a = attributes[i];
            if (is(name, "bbox")) {
                if (is(a, "x")) shape_.x = v;
                else if (is(a, "y")) shape_.y = v;
                else if (is(a, "width")) shape_.width = v;
                else if (is(a, "height")) shape_.height = v;
            } else if (is(name, "base")) {
                if (is(a, "x")) shape_.baseX = v;
                else if (is(a, "y")) shape_.baseY = v;
            } else {
                if (is(a, "x")) shape_.deltaX = v;
                else if (is(a, "y")) shape_.deltaY = v;
            }
        }
    } else if (is(name, "map")) {
        // Both attributes must be present, in this order, and no others; anything else is ignored.
        // Repeated ids are kept, so one glyph can receive several code points.
        if (n == 4 && is(attributes[0], "id") && is(attributes[2], "unc"))
            font_.map.emplace(attributes[1], uint32_t(scanInteger(attributes[3])));
    } else if (is(name, "pair")) {
        // The same strict form holds for kerning: left, right and x, in that order. The glyphs are
        // kept as names until the conversion has created them.
        if (n == 6 && is(attributes[0], "left") && is(attributes[2], "right") && is(attributes[4], "x"))
            pairs_.emplace_back(attributes[1], attributes[3], scanInteger(attributes[5]));
    } else if (is(name, "data")) {
        // The definitions come before "data", so a header-only read can end here. XML_FALSE makes
        // the stop final rather than a pause that could be resumed.
        if (options_.headerOnly) XML_StopParser(parser(), XML_FALSE);
        else data_ = true;
    } else if (is(name, "photo") && data_) {
        mode_ = 1;
    }
}

void LmvParser::endElement(char const* name)
{
    if (mode_ == 2) {
        // End tags are copied through until the image itself closes. That tag becomes the end of
        // the svg root, and the gathered text is then complete enough to parse.
        if (!is(name, "image")) {
            xml::putEndTag(name, &svg_);
            return;
        }
        xml::putEndTag("svg", &svg_);
        // The result is not looked at: a picture that cannot be read is left out of the model, and
        // reading goes on with the next element.
        readPictureSvg();
        svg_.str(std::string());
        svg_.clear();
        svgPicture_.reset();
        mode_ = 0;
        return;
    }
    if (header_) {
        ts::Style::Names& names = style_->names;
        std::string const key = name;
        // Header values arrive as the text of leaf elements, and unlisted names are ignored. The
        // descender changes sign on the way, so 200 in the document is stored as -200.
        if (key == "version" || key == "copyright" || key == "source") names.dict[key] = text_;
        else if (key == "family") names.tfn = text_;
        else if (key == "style") names.tsn = text_;
        else if (key == "face_name") names.sgn = text_;
        else if (key == "full_name") names.ffn = text_;
        else if (key == "ascender") metrics_.values[xml::FontStyleMetrics::kAscender] = std::atof(text_.c_str());
        else if (key == "descender") metrics_.values[xml::FontStyleMetrics::kDescender] = -std::atof(text_.c_str());
        else if (key == "external_leading") metrics_.values[xml::FontStyleMetrics::kLineGap] = std::atof(text_.c_str());
        else if (key == "capHeight") metrics_.values[xml::FontStyleMetrics::kCapsHeight] = std::atof(text_.c_str());
        else if (key == "xHeight") metrics_.values[xml::FontStyleMetrics::kXHeight] = std::atof(text_.c_str());
        else if (key == "italicAngle") metrics_.values[xml::FontStyleMetrics::kItalicAngle] = std::atof(text_.c_str());
        else if (key == "upm") metrics_.upm = std::atof(text_.c_str());
    }
    if (is(name, "header")) {
        header_ = false;
    } else if (is(name, "glyph")) {
        font_.glyphs.push_back(glyph_);
    } else if (is(name, "image") && !data_) {
        // Smaller sizes come first, and equal sizes keep document order. LMV2FontGlyph counts on
        // this when it names a layer after the first nonzero size: 48, 0, 24 become 0, 24, 48 and
        // give "ppm.24".
        std::stable_sort(image_.shapes.begin(), image_.shapes.end(), LmvShape::shape_ppm_less);
        glyph_.images.push_back(image_);
    } else if (is(name, "image") && mode_ == 1) {
        // readPicturePng() moves the picture out of photo_, so the reset afterwards has something
        // to free only when no read took place.
        if (photo_ && !options_.headerOnly) readPicturePng();
        photo_.reset();
    } else if (is(name, "shape")) {
        image_.shapes.push_back(shape_);
    } else if (is(name, "data")) {
        data_ = false;
    } else if (is(name, "photo")) {
        // Leaving the photo element ends the mode that its untyped images inherited.
        mode_ = 0;
    }
}

// Expat may deliver the text of one element in several pieces, so each branch appends instead of
// assigning. Text outside both the header and the data is dropped.
void LmvParser::contentData(char const* text, int length)
{
    if (data_) {
        if (mode_ == 2) {
            // Expat has already decoded the entities, so they are escaped again; a bare ampersand
            // would make the second parse fail.
            svg_ << xml::makeSafeString(std::string(text, size_t(length)), xml::xeUTF8);
        } else if (mode_ == 1) {
            // Leading blanks and line breaks of a piece are skipped, so a piece made of nothing
            // else adds nothing to png_.
            int i = 0;
            while (i < length && (text[i] == '\n' || text[i] == '\r' || text[i] == ' ')) ++i;
            if (i < length) png_.write(text + i, length - i) << '\n';
            text_.clear();
        } else {
            text_.append(text, size_t(length));
        }
    } else if (header_) {
        text_.append(text, size_t(length));
    }
}

// Takes ownership of the picture. On success it moves into the model and its index is returned; on
// failure it is destroyed and the result is -1. The mode goes to the PNG reader: 1 for embedded
// text, 0 for a file.
int LmvParser::readPicturePng(std::unique_ptr<LmvPicturePhoto> picture, std::istream& in, int mode)
{
    if (!pngReader_.readPngPicture(mode, &in, &picture->bitmap)) return -1;
    font_.pictures.push_back(std::move(picture));
    return int(font_.pictures.size() - 1);
}

int LmvParser::readPicturePng()
{
    // The flags are cleared before seeking, because a stream in a failed state refuses to seek.
    png_.clear();
    png_.seekg(0);
    int const r = readPicturePng(std::move(photo_), png_, 1);
    png_.clear();
    png_.str(std::string());
    return r;
}

int LmvParser::readPicturePng(std::istream& in, std::string const& reference)
{
    std::unique_ptr<LmvPicturePhoto> p(new LmvPicturePhoto);
    // The reference becomes the id, so findPicture() finds the picture next time and the file is
    // not loaded again.
    p->id = reference;
    return readPicturePng(std::move(p), in, 0);
}

int LmvParser::readPictureSvg(std::unique_ptr<LmvPictureSvg> picture, std::istream& in, bool embedded)
{
    in.clear();
    // The size is measured by seeking to the end and back; an empty or unseekable stream gives up
    // here with -1.
    in.seekg(0, std::ios::end);
    std::streamoff const size = in.tellg();
    in.seekg(0);
    if (size <= 0) return -1;
    if (!embedded) {
        std::string text(size_t(size), '\0');
        in.read(&text[0], size);
        // A text-mode stream can deliver fewer characters than the measured size where line ends
        // are converted, so the text is cut to what was really read.
        text.resize(size_t(in.gcount()));
        // A document the shape can carry whole stays one SVG shape; clip paths and patterns are not
        // carried, so such a document is taken apart into outlines.
        if (text.find("<clipPath") == std::string::npos && text.find("<pattern") == std::string::npos) {
            ts::Shape s;
            s.svg.assign(text.begin(), text.end());
            s.svg.push_back('\0');
            picture->shapes.push_back(s);
            font_.pictures.push_back(std::move(picture));
            return int(font_.pictures.size() - 1);
        }
        // Reading the whole text may have set the end flag, so the stream is reset and rewound
        // before the parser gets it.
        in.clear();
        in.seekg(0);
    }
    if (!svgParser_.go(&in, picture->shapes)) return -1;
    // The outlines are filled areas, so contours the SVG left open are marked closed.
    for (ts::Shape& s : picture->shapes)
        for (ts::Contour& c : s.contours) c.open = false;
    font_.pictures.push_back(std::move(picture));
    return int(font_.pictures.size() - 1);
}

int LmvParser::readPictureSvg()
{
    if (!svgPicture_) return -1;
    // Parsing works on a copy of the text; endElement empties svg_ afterwards.
    std::istringstream in(svg_.str());
    return readPictureSvg(std::move(svgPicture_), in, true);
}

int LmvParser::readPictureSvg(std::istream& in, std::string const& reference)
{
    std::unique_ptr<LmvPictureSvg> p(new LmvPictureSvg);
    p->id = reference;
    return readPictureSvg(std::move(p), in, false);
}

// The model is searched first, and a file is tried only for kind 1 outside header-only reads. The
// pointer stays owned by the model and survives later loads, since the vector moves the owners and
// not the pictures.
LmvPicture* LmvParser::picture(LmvShape const& shape, LmvPictureType type)
{
    int index = font_.findPicture(shape.reference);
    if (index < 0 && shape.kind == 1 && !options_.headerOnly) {
        std::ifstream in;
        if (reader_->getStream(shape.reference, &in))
            index = type == ptPhoto ? readPicturePng(in, shape.reference) : readPictureSvg(in, shape.reference);
    }
    if (index < 0) return nullptr;
    LmvPicture* p = font_.pictures[size_t(index)].get();
    // The type check is what makes the static_cast in both callers valid; a picture of the other
    // type counts as missing.
    return p->type() == type ? p : nullptr;
}

bool LmvParser::LMV2FontShapePhoto(LmvShape const& shape, ts::Layer& layer)
{
    auto* photo = static_cast<LmvPicturePhoto*>(picture(shape, ptPhoto));
    ts::Shape s;
    if (photo && shape.width > 0 && shape.height > 0) {
        // The box is measured upwards from the baseline, bitmap rows downwards from the top. With
        // baseX 10, x 2, baseY 40, y -5 and height 30, the cut starts at column 12 and row 40 + 5
        // - 30 = 15.
        int left = shape.x + shape.baseX;
        int top = shape.baseY - shape.y - shape.height;
        if (left < 1) left = 0;
        if (top < 1) top = 0;
        s.picture.copy(photo->bitmap, left, top, shape.width, shape.height);
    }
    // The shift is in pixels and goes in before the scale to font units, whose negative y factor
    // turns the downward rows upright. Matrix products do not commute, so the two steps cannot
    // trade places.
    s.matrix *= photo ? translation(shape.x, -(shape.y + shape.height)) : translation(0, 0);
    double const k = scaleOf(metrics_.upm, shape.ppm);
    s.matrix *= ts::Matrix(k, 0, 0, -k, 0, 0);
    // A shape without a picture still adds an empty one and counts as converted, so its layer
    // exists in header-only reads too.
    layer.shapes.push_back(s);
    return true;
}

bool LmvParser::LMV2FontShapesSvg(LmvShape const& shape, ts::Layer& layer)
{
    auto* svg = static_cast<LmvPictureSvg*>(picture(shape, ptSvg));
    double const k = scaleOf(metrics_.upm, shape.ppm);
    // Only shapes from files are moved by their base point; embedded ones are just scaled. At 1000
    // units per em, 100 pixels per em and baseX 20, k is 10 and the x offset -200.
    double const ax = shape.kind == 1 ? -shape.baseX : 0, ay = shape.kind == 1 ? -shape.baseY : 0;
    ts::Matrix const placement(k, 0, 0, -k, ax * k, ay * k);
    if (svg && !svg->shapes.empty()) {
        // The picture's shapes are copied, since several glyph shapes may refer to the same
        // picture and each applies its own placement.
        for (ts::Shape const& src : svg->shapes) {
            layer.shapes.push_back(src);
            layer.shapes.back().matrix *= placement;
        }
    } else {
        ts::Shape s;
        s.matrix = placement;
        layer.shapes.push_back(s);
    }
    return true;
}

bool LmvParser::LMV2FontShapes(int type, LmvShape const& shape, ts::Layer& layer)
{
    if (type == 1) return LMV2FontShapePhoto(shape, layer);
    if (type == 2) return LMV2FontShapesSvg(shape, layer);
    return false;
}

bool LmvParser::LMV2FontGlyph(LmvGlyph const& definition, ts::Glyph& glyph)
{
    glyph.setName(definition.name);
    double const upm = metrics_.upm;
    double maxX = 0, maxY = 0;
    size_t const count = definition.images.size();
    for (size_t k = 0; k < count; ++k) {
        LmvImageRecord const& record = definition.images[k];
        std::string layerName = "Body";
        // A lone image goes to "Body". With several, photos are told apart by pixel size and SVG
        // images by id, and images that arrive at the same name share a layer.
        if (count != 1) {
            if (record.type == 1) {
                int ppm = 0;
                for (LmvShape const& s : record.shapes)
                    if (s.ppm != 0) {
                        ppm = s.ppm;
                        break;
                    }
                layerName = "ppm." + std::to_string(ppm);
            } else {
                layerName = record.id;
            }
        }
        ts::TessaronData* data = glyph.tsDataCreate();
        // The layer is looked up anew for each image, because adding a layer can move the others
        // and invalidate an older pointer.
        ts::Layer* layer = data->findLayer(layerName, true);
        if (!layer) {
            data->layers.emplace_back(layerName);
            layer = &data->layers.back();
        }
        // With several images the layers are hidden, and the last image's layer becomes the active
        // one.
        if (count > 1) {
            layer->visible = false;
            layer->active = k + 1 == count;
        }
        int converted = 0;
        for (LmvShape const& s : record.shapes) {
            if (s.ppm > 0) {
                // Advances are converted to font units, and the largest across the images wins:
                // 1000 units per em, delta 12 and 24 pixels per em give 500. Shapes without a size
                // are passed over, which also avoids dividing by zero.
                maxX = std::max(maxX, upm * s.deltaX / s.ppm);
                maxY = std::max(maxY, upm * s.deltaY / s.ppm);
            }
            if (LMV2FontShapes(record.type, s, *layer)) ++converted;
        }
        // The shift is applied once per image, after its shapes, and without the pixel scale.
        if (converted > 0 && (record.shiftX != 0 || record.shiftY != 0))
            layer->matrix *= translation(record.shiftX, record.shiftY);
    }
    // For a .notdef the document defines, this replaces the default advance that LMV2Font set
    // beforehand.
    glyph.advanceWidth = std::max(0.0, maxX);
    glyph.advanceHeight = std::max(0.0, maxY);
    auto range = font_.map.equal_range(definition.name);
    for (auto it = range.first; it != range.second; ++it) glyph.addUnicode(it->second);
    return true;
}

void LmvParser::headerPostProcessing()
{
    // The metrics must be in the style before its correction runs, since that works on the style
    // and not on metrics_.
    metrics_.saveMetrics(style_);
    style_->autoCorrection();
    style_->names.syncDict();
}

bool LmvParser::LMV2Font()
{
    headerPostProcessing();
    // .notdef is placed first with index 0 wherever the document lists it. If the document has
    // none, an empty glyph a fifth of an em wide stands in, 200 units at 1000 per em.
    auto* notdef = new ts::Glyph;
    notdef->setName(".notdef");
    notdef->index = 0;
    notdef->advanceWidth = std::max(0.0, metrics_.upm / 5);
    int const defined = font_.findGlyph(".notdef");
    if (defined >= 0) LMV2FontGlyph(font_.glyphs[size_t(defined)], *notdef);
    // The font takes ownership only when addGlyph accepts the glyph; a refused one still belongs
    // to this method.
    if (!target_->addGlyph(notdef)) delete notdef;
    for (size_t i = 0; i < font_.glyphs.size(); ++i) {
        if (int(i) == defined) continue;
        auto* g = new ts::Glyph;
        g->index = int(target_->glyphs.size());
        LMV2FontGlyph(font_.glyphs[i], *g);
        if (!target_->addGlyph(g)) delete g;
    }
    // Pairs refer to glyphs by name, so they are loaded after the glyphs have been added.
    target_->kerning.loadGlyphPairs(pairs_);
    return true;
}

} // namespace lmv
