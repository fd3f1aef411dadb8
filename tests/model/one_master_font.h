// An empty font of 1000 units with one master, "Regular" (x height 500, caps 700, ascender 750,
// descender -250), current; and a rectangle shape. Tests of metric links and recipes build on it.
#pragma once

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <memory>

namespace modeltest {

inline ovShape box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ovShape(ts::Shape(c));
}

struct OneMasterFont {
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;

    void create()
    {
        initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = 1000;
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        impl->masters.clear();
        PackageMaster m(QStringLiteral("Regular"));
        m.capsHeight = 700;
        m.xHeight = 500;
        m.ascender = 750;
        m.descender = -250;
        impl->masters << m;
        impl->currentMasterName = QStringLiteral("Regular");
        impl->currentMasterCache = nullptr;
    }
};

} // namespace modeltest
