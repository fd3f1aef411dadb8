// Image and SVG content of shapes: storing SVG code (unpacked, optionally minified, its view box
// taken out), the renderer over it, and SVG drawings turned into plain contour shapes.
#include "model/shapes/ovshape.h"
#include "model/storage/qcompressor.h"
#include "model/shapes/svgminifier.h"

#include "tessaron/svg/SvgPictureParser.h"

#include <QBuffer>
#include <QSvgRenderer>

#include <cmath>
#include <cstring>
#include <list>
#include <sstream>

namespace {

// Cuts the view-box attribute out of the text; its second value, when it is a whole number, is
// the answer. The attribute must start after the first byte and close within a plausible length.
int takeViewBox(QByteArray& code)
{
    // Text behind a NUL byte is dropped, but only when the attribute is cut out; the early returns
    // leave code as it was.
    const int nul = code.indexOf('\0');
    QByteArray text = nul >= 0 ? code.left(nul) : code;
    const int p = text.indexOf("viewBox");
    if (p <= 0)
        return 0;
    // The name, the equals sign and the opening quote take 9 characters, so a search from 10 on
    // meets the closing quote. In viewBox="0 -800 1000 1000" that quote lies 25 characters after
    // the start, within the limits, and the result is -800.
    const int q = text.indexOf('"', p + 10);
    if (q < 0 || q - p < 13 || q - p > 99)
        return 0;
    const QByteArray attribute = text.mid(p, q - p + 1);
    int top = 0;
    const int open = attribute.indexOf('"');
    const int close = open >= 0 ? attribute.indexOf('"', open + 1) : -1;
    if (open >= 0 && close > open) {
        QList<QByteArray> parts;
        // Repeated spaces give empty parts, which must not count towards the four values.
        for (const QByteArray& part : attribute.mid(open + 1, close - open - 1).split(' '))
            if (!part.isEmpty())
                parts.append(part);
        if (parts.size() == 4) {
            bool ok = false;
            const int v = parts[1].toInt(&ok, 10);
            top = ok ? v : 0;
        }
    }
    // The attribute goes even if its values could not be read; the answer is then 0.
    text.remove(p, q - p + 1);
    code = text;
    return top;
}

} // namespace

// Turns the content into an image and stores the code without its view box. Returns the view box's
// top, which is lost from the text, so that the caller can make up for it with a shift.
int ShapeDataImpl::setSvg(QByteArray& code, bool minify)
{
    image = QImage();
    shapeType = ShapeImage;
    clearContours();
    // Also guards the two bytes read below.
    if (code.size() < 5)
        return 0;
    QByteArray source = code;
    // These two bytes open gzip data, so packed SVG is recognised by content and not by a file
    // name.
    if (uchar(code[0]) == 0x1f && uchar(code[1]) == 0x8b) {
        QByteArray unpacked;
        QCompressor::gzipDecompress(code, unpacked);
        source = unpacked;
    }
    // Set before minifying, so the unminified text is already in place if the minifier fails.
    svgCode = source;
    if (minify) {
        QBuffer in(&source), out;
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        SvgMinifier m;
        m.setKeepMetadata(false);
        m.setInputDevice(&in);
        m.setOutputDevice(&out);
        // Text the minifier cannot read is stored as it came.
        if (m.run())
            svgCode = out.data();
    }
    const int top = takeViewBox(svgCode);
    // Covers a minifier that succeeds but writes nothing: the text is then kept whole, view box
    // included.
    if (svgCode.isEmpty())
        svgCode = source;
    svgCode.detach();
    svgRenderer();
    return top;
}

// Creates the renderer on first use and reloads it only when the code differs from what was loaded
// last, so changing svgCode is enough to refresh it.
QSvgRenderer* ShapeDataImpl::svgRenderer()
{
    if (!svg)
        svg = std::make_shared<QSvgRenderer>();
    if (svgLoaded.isNull() || svgLoaded != svgCode) {
        svg->load(svgCode);
        svgLoaded = svgCode;
        // A null array marks a renderer that has loaded nothing yet, so null code must not be
        // recorded as null, or each call would load again.
        if (svgLoaded.isNull())
            svgLoaded = QByteArray("");
    }
    return svg.get();
}

int ovShapeData::setSvg(QByteArray& code, bool minify) const
{
    ShapeDataImpl* d = live();
    return d ? d->setSvg(code, minify) : 0;
}

bool ovShape::hasSvg() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data && data->shapeType == ShapeImage && !data->svgCode.isEmpty() && data->svgRenderer()->isValid();
}

const QByteArray& ovShape::svgCode() const
{
    static const QByteArray none;
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->svgCode : none;
}

QSvgRenderer* ovShape::svg() const { return svgPtr(); }

QSvgRenderer* ovShape::svgPtr() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->svgRenderer() : nullptr;
}

QImage ovShape::image() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->image : QImage();
}

// Points into the content, so changes made through it show in each shape that shares that content.
QImage* ovShape::imagePtr() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? &data->image : nullptr;
}

void ovShape::setImage(const QImage& img) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    // A deep copy, because a QImage may wrap a buffer that the caller goes on using or frees.
    data->image = img.copy();
    data->shapeType = ShapeImage;
}

void ovShape::setSvg(QByteArray& code) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    const int top = data->setSvg(code, false);
    // Makes up for the view box that was cut out: a top of -800 shifts the shape by (0, -800).
    // Image content has no nodes, so the shift ends up in the matrix.
    if (top != 0)
        s->setTransform(QTransform::fromTranslate(0, top), true);
}

bool ovShape::interpreteSvg(QList<ovShape>& out) const
{
    ShapeImpl* s = d();
    return s && s->interpreteSvg(out);
}

// Parses the stored code into contour shapes, with this shape's placement baked into their points,
// and appends them to out without clearing it.
bool ShapeImpl::interpreteSvg(QList<ovShape>& out)
{
    ShapeDataImpl* data = content();
    if (!data || data->svgCode.isEmpty())
        return false;
    svg::SvgPictureParser parser;
    parser.contours.currentColorValue = ts::Color(50 / 255.0, 100 / 255.0, 200 / 255.0, 200 / 255.0);
    // Must be read before the reset that follows, which would otherwise wipe out the placement.
    const QTransform placement(transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(),
                               transform.dy());
    setTransform(QTransform(), false);
    const int nul = data->svgCode.indexOf('\0');
    std::istringstream stream(std::string(data->svgCode.constData(), size_t(nul >= 0 ? nul : data->svgCode.size())));
    std::list<ts::Shape> shapes;
    if (!parser.go(&stream, shapes) || shapes.empty())
        return false;
    for (ts::Shape& t : shapes) {
        t.autoSmooth();
        // The drawing's own matrix acts first and the placement second; applyTransform then moves
        // the product into the points.
        t.matrix = toTsMatrix(fromTsMatrix(t.matrix) * placement);
        t.applyTransform();
        ovShape shape(t);
        for (const ovContour& c : *shape.contours()) {
            // With two nodes or fewer, dropping one would leave no outline.
            if (!c.isClosed() || c.nodesCount() <= 2)
                continue;
            // A closed contour closes by itself, so an end node that repeats the start is surplus.
            // Ends at (10, 10) and (10.004, 10.003) differ by 0.007 in total, below 0.01, and the
            // last one goes. Both must be on the curve, as an off-curve end is a handle that
            // shapes the closing segment.
            const ovNode a = c.first(), b = c.last();
            if (a.nodeType() == ovNode::On && b.nodeType() == ovNode::On &&
                std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()) < 0.01)
                c.takeLast();
        }
        out.append(shape);
    }
    return true;
}
