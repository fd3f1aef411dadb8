// A test font of one-layer glyphs made on demand, and component elements that refer to them by
// name: the set-up of the tests of what components draw, measure and decompose into.
#pragma once

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/shapes_helpers.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTransform>

#include <map>
#include <memory>

class ComponentFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        handle = ovPackage(package.get());
    }
    void TearDown() override
    {
        glyphs.clear();
        ovGlyph::destroyStaticData();
    }
    // The "Regular" layer of a new glyph of that name, active and already imported.
    ovLayer layerOf(const QString& name)
    {
        auto* tsg = new ts::Glyph(name.toStdString());
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        glyphs[name] = g;
        return l;
    }
    ovShape component(const QString& glyph, const QTransform& t)
    {
        ovShape s{ovCompositeShapesBuilder()};
        ovCompositeShapesBuilder b(s.shapeBuilder());
        b.setGlyphName(glyph);
        b.setPackage(handle);
        s.setTransform(t);
        return s;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    std::map<QString, ovGlyph> glyphs;
};
