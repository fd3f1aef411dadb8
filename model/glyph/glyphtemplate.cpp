// Two drawing aids derived from a glyph: the template text that shows the character the glyph
// stands for in the user's template font (scaled and raised for small capitals, figures above
// and below), and the bubble layer, a locked silhouette of the outline's horizontal extent.
#include "model/glyph/ovglyph.h"

#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/ApuSimplify.h"
#include "tessaron/pathlib/BuildApuPath.h"

#include <QColor>
#include <QFontMetrics>
#include <QStringList>

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace {

// Private-use codes say nothing about the shape a glyph should have.
bool usable(unsigned int code) { return code != 0 && code != 0xFFFFFFFFu && !(code >= 0xE000 && code <= 0xF8FF); }

// Both callers pass the result through usable() before relying on it, so a name that yields 0,
// 0xFFFFFFFF or a private-use code counts as unknown.
unsigned int codeOf(const QString& name) { return ts::Nametable::T.unc(name.toUtf8().toStdString()); }

} // namespace

// An empty handle passes on 0xFFFFFFFF and an empty name, which gives an empty string with scale 1
// and shift 0. Of several stored codes only the first counts.
QString ovGlyph::getTemplateString(double& scale, double& shift) const
{
    unsigned int code = 0xFFFFFFFFu;
    QString name;
    if (GlyphImpl* g = d()) {
        const std::vector<unsigned int>& stored = unicodes();
        if (!stored.empty())
            code = stored.front();
        name = this->name();
    }
    return getTemplateStringStatic(code, name, scale, shift);
}

// Tries the given code, then the code of the whole name, then the parts of the name before its
// first dot. Scale and shift are set even when the returned text is empty.
QString ovGlyph::getTemplateStringStatic(unsigned int code, const QString& name, double& scale, double& shift)
{
    const QFontMetrics metrics(ovPreferences::fontTemplate(true));
    scale = 1;
    shift = 0;
    QString result;
    if (!usable(code)) {
        if (name.isEmpty())
            return result;
        // The full name goes first, so a name the table knows with its suffix is shown at full
        // size.
        code = codeOf(name);
        if (!usable(code)) {
            QString base = name;
            bool upper = false;
            // The search starts at index 1, so the leading dot of ".notdef" is not taken for a
            // suffix.
            const int dot = name.indexOf(QLatin1Char('.'), 1);
            if (dot > 0) {
                // All text after the first dot must match as a whole: "a.sc.alt" gives "sc.alt",
                // which matches no case and leaves the scale at 1.
                const QString suffix = name.mid(dot + 1);
                if (!suffix.isEmpty()) {
                    const QString s = suffix.toLower();
                    if (s == QLatin1String("small") || s == QLatin1String("c2sc") || s == QLatin1String("sc")) {
                        scale = 0.7;
                    } else if (s == QLatin1String("smcp")) {
                        // For "a.smcp" the base "a" gives 0x61, which the loop below raises to
                        // 0x41, so a capital A is shown at 0.7.
                        scale = 0.7;
                        upper = true;
                    } else if (s == QLatin1String("numerator")) {
                        scale = 0.5;
                        shift = 0.25;
                    } else if (s == QLatin1String("superior") || s == QLatin1String("denominator")) {
                        scale = 0.5;
                        shift = 0.3;
                    } else if (s == QLatin1String("inferior")) {
                        scale = 0.5;
                        shift = -0.1;
                    }
                }
                base = name.left(dot);
            }
            // "f_f_i" yields three characters. A part with no usable code, or one the font lacks,
            // is left out without stopping the rest.
            for (const QString& part : base.split(QLatin1Char('_'))) {
                code = codeOf(part);
                if (upper && usable(code))
                    code = static_cast<unsigned int>(u_toupper(static_cast<UChar32>(code)));
                if (usable(code) && metrics.inFontUcs4(code))
                    result += QString::fromUcs4(&code, 1);
            }
        }
    }
    // Serves codes found before the name was split. After the loop an empty result means the last
    // part was refused too, so this test fails again.
    if (result.isEmpty() && usable(code) && metrics.inFontUcs4(code))
        result = QString::fromUcs4(&code, 1);
    return result;
}

bool ovGlyph::convertToBubble(double margin) const
{
    const ovLayer bubble = ovLayer::createInstance();
    bubble.setName(QStringLiteral("Bubble"));
    bubble.setLocked(true);
    GlyphImpl* g = d();
    if (!g || !g->tsPackage)
        return false;
    const ovPackage font(g->tsPackage);
    if (!font.isValid())
        return false;
    completeImport();
    const ovLayer active = activeLayer();
    if (!active.isValid())
        return false;

    ts::Layer outline;
    active.fillTsData(&outline, 48, nullptr);
    const ts::Rect box = outline.boundingBox(ts::GlyphsR(), ts::Matrix(), true, false);

    const double descender = font.descender_value(), gap = font.lineGap_value();
    // With descender -200, ascender 800, capitals 700 and a gap of 100 the band runs from -250 to
    // 850 in steps of 11.
    const double y0 = descender - gap / 2;
    const double y1 = std::max(font.ascender_value(), font.capsHeight_value()) + gap / 2;
    const double step = (y1 - y0) / 100;
    QVector<QPointF> left, right;
    if (step > 0)
        for (int i = 0; i < 100; ++i) {
            const double y = y0 + i * step;
            if (y >= y1)
                break;
            double xMin = 0, xMax = 0;
            // Both lists grow together, so they stay the same length. A height that yields no
            // slice adds no points, and the neighbouring points are joined straight across it.
            if (ts::sliceLayer(outline, y, xMin, xMax)) {
                left << QPointF(xMin, y);
                right << QPointF(xMax, y);
            }
        }

    // Each side must cover at least the outer third of the box: for a box from 50 to 350 the left
    // edge stays at or below 150 and the right edge at or above 250.
    double leftLimit = 0, rightLimit = 0;
    if (!box.isEmpty()) {
        const double w = box.width();
        leftLimit = box.left + w / 3;
        rightLimit = box.right - w / 3;
    }
    const double advance = glyphAdvanceWidth();
    // The silhouette never reaches more than 10 units past the advance box, whatever the margin.
    ts::Contour contour;
    for (const QPointF& p : left)
        contour.addNode(contour.nodes.empty() ? ts::Node::Move : ts::Node::On,
                        ts::Point(std::min(leftLimit, std::max(p.x() - margin, -10.0)), p.y()));
    // The right side runs from top to bottom, continuing where the left side ended, so the points
    // form one loop.
    for (int i = right.size() - 1; i >= 0; --i)
        contour.addNode(contour.nodes.empty() ? ts::Node::Move : ts::Node::On,
                        ts::Point(std::max(std::min(right[i].x() + margin, advance + 10), rightLimit), right[i].y()));

    ts::Shape shape;
    shape.contours.push_back(contour);
    ts::Shape simplified;
    // The path library keeps its state in globals: one job at a time, on the main thread.
    ApuFreeAll();
    ApuCheckStatus();
    // Without a path the simplified shape stays empty, and the layer is still added.
    if (ApuCPath* path = pnc_Shape2Path(shape, true, false, -1, -1)) {
        ApuCPath* result = nullptr;
        // If simplifying throws or gives nothing, the unsimplified path is used instead.
        try {
            result = ApuSimplifyPath(path, true, true, true);
        } catch (...) {
            result = nullptr;
        }
        if (!ApuCheckStatus())
            pnc_Path2Shape(simplified, result ? result : path, false);
        // The simplifier may hand back its input; the comparison prevents freeing that path twice.
        if (result && result != path)
            ApuFreeCPath(result);
        ApuFreeCPath(path);
    }
    ApuFreeAll();
    ApuCheckStatus();

    const ovShape element(simplified);
    element.setBrush(QBrush(QColor(0, 100, 200, 100)));
    bubble.addShape(element, true);
    bubble.setOpacity(0.5);
    // Nothing is replaced: an earlier layer called "Bubble" is renamed and hidden by addLayer, and
    // the new one becomes active.
    addLayer(bubble, true, false, true);
    return true;
}
