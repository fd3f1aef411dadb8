// The layer's own guidelines: the host list and its ownership, the layer block's guideline, hint
// and zone entries (with the ghost marks a block implies), copies, whole-layer moves, and the way
// into font data as guides, hints and sticker records.
#include "model/block_roundtrip.h"
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/glyph/ovsticker.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <memory>

namespace {

ts::Contour box(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    return c;
}

// Both arguments are points on the line in layer coordinates, not a point and a direction: {10,
// 20} and {30, 50} read back with (30, 50) as the vector point.
ovGuideLine line(const char* name, const QPointF& c, const QPointF& v, unsigned flags)
{
    ovGuideLine g(c, v, flags, gsGlyphGuideline);
    g.setName(QString::fromUtf8(name));
    return g;
}

// A horizontal hint at y with its extension e above.
ovGuideLine hint(const char* name, double y, double e)
{
    ovGuideLine g = line(name, {0, y}, {1000, y}, slHorizontal);
    g.setIsHint(true);
    // The extension point is absolute, so e is added to y, and a negative e such as -20 puts it
    // below the centre. No ghost flag is set here, so the ghosts found after reading a block come
    // from the extension alone.
    g.setExtensionPoint({0, y + e}, false);
    return g;
}

QStringList names(const QList<ovObject>& list)
{
    QStringList out;
    for (const ovObject& o : list)
        out << o.name();
    return out;
}

// Taken by value because the reader works on a pointer to changeable bytes. If no tag can be read
// the object stays empty, and the caller's isValid check reports it.
ovLayer readBinary(QByteArray bytes)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ovObject o;
    if (r.readTag(tag))
        o = r.readObject(61);
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return ovLayer(o);
}

ovLayer readJson(QByteArray text)
{
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    // On an empty result value(0) gives a default object instead of reading past the end, so a
    // failed read ends in an invalid layer.
    return ovLayer(modeltest::readJsonArray(r, 61).value(0));
}

QByteArray writeBinary(const ovLayer& l)
{
    QByteArray bytes;
    StorageInfo st(2);
    BlockWriterYKC w(&bytes, &st, nullptr);
    w.appendObject(12, l);
    return bytes;
}

class LayerGuidelines : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_F(LayerGuidelines, TheLayerOwnsItsList)
{
    ovLayer l = ovLayer::createInstance();
    // These handles share their data with the entries in the layer's list, which is why a and b
    // can be asked for their owner after the layer has changed it.
    const ovGuideLine a = line("a", {10, 0}, {10, 100}, slVertical);
    const ovGuideLine b = line("b", {0, 50}, {100, 50}, slHorizontal);
    l.appendGuideline(a);
    l.appendGuideline(b);
    l.appendGuideline(a);
    ASSERT_EQ(names(*l.guidelines()), (QStringList{"a", "b"})) << "a guideline already there is not added again";
    EXPECT_EQ(a.owner(), l);
    EXPECT_TRUE(l.hasGuidelineName(QStringLiteral("b")));
    EXPECT_FALSE(l.hasGuidelineName(QStringLiteral("B")));
    EXPECT_TRUE(l.guidelinesChanged().isLive());
    // The host is the layer's own data object seen through its interface, so calls through it
    // change the same list.
    EXPECT_EQ(l.guidelinesHost(), static_cast<GuidelinesHostIntf*>(l.d()));

    l.removeGuideline(a);
    EXPECT_EQ(names(*l.guidelines()), QStringList{"b"});
    EXPECT_FALSE(a.owner().isLive()) << "a removed guideline has no owner";
    // Once removed, a can be added again. It lands after b, so the order is that of the latest
    // adding.
    l.guidelinesHost()->appendGuidelines({a, b});
    EXPECT_EQ(names(*l.guidelines()), (QStringList{"b", "a"}));
    l.clearGuidelines();
    EXPECT_TRUE(l.guidelines()->isEmpty());
    EXPECT_FALSE(b.owner().isLive());

    const ovLayer none;
    EXPECT_EQ(none.guidelines(), nullptr);
    EXPECT_FALSE(none.hasGuidelineName(QStringLiteral("a")));
    // An invalid layer has no list at all, hence the null pointer above and not an empty list.
    // Adding to it must simply do nothing.
    none.appendGuideline(a);
}

// Both block forms keep plain guidelines and hints apart, drop zones, and read a hint as a ghost
// by its extension: -20 and -21 always, 21 only without a node 21 units above its centre.
TEST_F(LayerGuidelines, BlocksKeepGuidelinesAndHints)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QStringLiteral("Regular"));
    // The box is 721 high, so its upper nodes lie exactly 21 above the centre of "top-on-node" at
    // 700. The hint at 300 would need a node at 321, where there is none, and so reads as a ghost.
    l.addShape(ovShape(ts::Shape(box(0, 0, 200, 721))), true);
    ovGuideLine plain = line("plain", {40, 0}, {40, 100}, slVertical);
    plain.setColor(QColor(255, 0, 0));
    plain.setLocked(true);
    l.appendGuideline(plain);
    l.appendGuideline(line("angled", {10, 20}, {30, 50}, 0));
    // Added between the plain guidelines and the hints, so a stored zone would shift the indexes
    // used below.
    ovGuideLine zone = line("zone", {0, 500}, {100, 500}, slHorizontal);
    zone.setIsZone(true);
    l.appendGuideline(zone);
    l.appendGuideline(hint("stem", 0, 80));
    l.appendGuideline(hint("bottom", 0, -20));
    l.appendGuideline(hint("bottom21", 100, -21));
    l.appendGuideline(hint("top-free", 300, 21));
    l.appendGuideline(hint("top-on-node", 700, 21));

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "binary");
        const ovLayer back = json ? readJson(modeltest::writeJsonArray({l}, 2)) : readBinary(writeBinary(l));
        ASSERT_TRUE(back.isValid());
        const QList<ovObject>& list = *back.guidelines();
        ASSERT_EQ(names(list), (QStringList{"plain", "angled", "stem", "bottom", "bottom21", "top-free", "top-on-node"}))
            << "plain guidelines first, then hints; the zone is not stored";
        const ovGuideLine p(list[0]);
        EXPECT_EQ(p.owner(), back);
        EXPECT_FALSE(p.isHint());
        EXPECT_TRUE(p.isLocked());
        EXPECT_EQ(p.color(), QColor(255, 0, 0));
        EXPECT_EQ(p.centerPoint(), QPointF(40, 0));
        EXPECT_EQ(ovGuideLine(list[1]).vectorPoint(), QPointF(30, 50));
        // The first field is the index in the list read back, where the plain guidelines take 0
        // and 1. An extension of 21 appears with both answers: for the last two rows the outline
        // decides, not the number.
        const struct {
            int at;
            double ext;
            bool ghost;
        } hints[] = {{2, 80, false}, {3, -20, true}, {4, -21, true}, {5, 21, true}, {6, 21, false}};
        for (const auto& h : hints) {
            const ovGuideLine g(list[h.at]);
            EXPECT_TRUE(g.isHint()) << g.name().toStdString();
            EXPECT_DOUBLE_EQ(g.extPosition(), h.ext) << g.name().toStdString();
            EXPECT_EQ(g.isGhost(), h.ghost) << g.name().toStdString();
        }
    }
}

// Copies are new guidelines recorded in the id map; a copy without the guideline bit leaves the
// destination's list alone.
TEST_F(LayerGuidelines, CopiesCarryTheList)
{
    ovLayer l = ovLayer::createInstance();
    const ovGuideLine a = line("a", {10, 0}, {10, 100}, slVertical);
    l.appendGuideline(a);
    l.appendGuideline(hint("h", 0, 30));

    // The clone files the copy under the identity of its source, so a reference to the old
    // guideline can be led to the new one.
    QMap<unsigned long long, ovObject> ids;
    const ovLayer copy = l.cloneCustom(0x200, ids);
    ASSERT_EQ(names(*copy.guidelines()), (QStringList{"a", "h"}));
    const ovGuideLine ca(copy.guidelines()->front());
    EXPECT_NE(ca, a);
    EXPECT_EQ(ovGuideLine(ids.value(a.identity())), ca);
    EXPECT_EQ(ca.owner(), copy);
    EXPECT_TRUE(ovGuideLine(copy.guidelines()->back()).isHint());

    ovLayer other = ovLayer::createInstance();
    other.appendGuideline(line("own", {0, 0}, {0, 10}, slVertical));
    // 0x1000 lacks the guideline bit 0x200, so the list of the destination is not touched. With
    // that bit, the next call, the two copies replace "own" instead of joining it.
    l.copyCustom(other, 0x1000);
    EXPECT_EQ(names(*other.guidelines()), QStringList{"own"});
    l.copyCustom(other, 0x200);
    EXPECT_EQ(names(*other.guidelines()), (QStringList{"a", "h"})) << "the destination's own ones go first";
}

// Side-bearing moves and whole-layer transformations take the guidelines when asked.
TEST_F(LayerGuidelines, MovesTakeTheGuidelines)
{
    ovLayer l = ovLayer::createInstance();
    l.addShape(ovShape(ts::Shape(box(50, 0, 100, 100))), true);
    l.setAdvanceWidth(300);
    const ovGuideLine g = line("v", {100, 0}, {100, 100}, slVertical);
    l.appendGuideline(g);
    // The box starts at 50, so a bearing of 60 moves everything by 10 and the guideline goes from
    // 100 to 110. The next call moves the outline on by 20, but with its second argument false the
    // guideline stays.
    ASSERT_TRUE(l.setLSB(60, true, nullptr, QTransform()));
    EXPECT_EQ(g.centerPoint(), QPointF(110, 0));
    ASSERT_TRUE(l.setLSB(80, false, nullptr, QTransform()));
    EXPECT_EQ(g.centerPoint(), QPointF(110, 0)) << "not asked to move";
    // The third flag decides about the guidelines: with it (110, 0) goes to (115, 7), and the same
    // translation without it leaves them there.
    l.applyTransform(QTransform::fromTranslate(5, 7), false, false, true, false);
    EXPECT_EQ(g.centerPoint(), QPointF(115, 7));
    l.applyTransform(QTransform::fromTranslate(5, 7), false, false, false, false);
    EXPECT_EQ(g.centerPoint(), QPointF(115, 7));
}

// Into font data: plain guidelines as guides (with "ol" and "or" giving the optical margins),
// the layer's hints and those of the layers its components refer to as hints, zones as guides.
TEST_F(LayerGuidelines, FontDataGuidesAndHints)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    const ovPackage handle(package.get());
    auto layerOf = [&](const char* name) {
        auto* tsg = new ts::Glyph(name);
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        return l;
    };
    ovLayer base = layerOf("a");
    base.addShape(ovShape(ts::Shape(box(0, 0, 100, 50))), true);
    base.appendGuideline(hint("base-stem", 0, 50));
    ovLayer l = layerOf("b");
    // Optical margins are measured outwards from the advance: "ol" at -20 lies 20 to the left of
    // 0, and "or" at 520 lies 20 to the right of the width of 500. With another width the right
    // margin would not come to 20.
    l.setAdvanceWidth(500);
    l.appendGuideline(line("ol", {-20, 0}, {-20, 100}, slVertical));
    l.appendGuideline(line("or", {520, 0}, {520, 100}, slVertical));
    l.appendGuideline(hint("own", 200, 30));
    ovShape c{ovCompositeShapesBuilder()};
    ovCompositeShapesBuilder b(c.shapeBuilder());
    b.setGlyphName(QStringLiteral("a"));
    b.setPackage(handle);
    c.setTransform(QTransform::fromTranslate(0, 100));
    l.addShape(c, true);

    ts::Layer out;
    // 3 joins bit 1 for guides with bit 2 for hints; with 0, as further down, neither list is
    // filled.
    l.fillTsData(&out, 3);
    ASSERT_EQ(out.guides.size(), 2u);
    EXPECT_EQ(out.guides[0].name, "ol");
    EXPECT_EQ(out.guides[0].p0, ts::Point(-20, 0));
    EXPECT_TRUE(out.opticalLeftSet);
    EXPECT_DOUBLE_EQ(out.opticalLeft, 20);
    EXPECT_DOUBLE_EQ(out.opticalRight, 20);
    ASSERT_EQ(out.hints.size(), 2u);
    // The layer's own hint comes first, then the one reached through the component. The base's
    // hint at 0 is moved up by the component's 100 and keeps its extension of 50.
    EXPECT_DOUBLE_EQ(out.hints[0].v, 200);
    EXPECT_DOUBLE_EQ(out.hints[0].dv, 30);
    EXPECT_DOUBLE_EQ(out.hints[1].v, 100) << "the base's hint under the component's placement";
    EXPECT_DOUBLE_EQ(out.hints[1].dv, 50);

    ts::Layer bare;
    l.fillTsData(&bare, 0);
    EXPECT_TRUE(bare.guides.empty());
    EXPECT_TRUE(bare.hints.empty());
    ts::Layer member;
    // Called directly there is no flag word to ask, so the guides are written without bit 1. The
    // hint in the same list still stays out.
    l.fillTsGuides(&member);
    EXPECT_EQ(member.guides.size(), 2u) << "the member form writes the layer's own list";
}

// Only plain vertical guidelines named "caret." and a number are carets: they are written as
// carets in list order and never as guides; every other guideline stays a guide.
TEST_F(LayerGuidelines, NumberedVerticalGuidelinesAreCarets)
{
    struct Row {
        const char* name;
        unsigned flags;
        bool hinted;
        bool caret;
    };
    // The first three rows are carets and each later one breaks a single rule: horizontal, no
    // number, a letter for the number, a capital C, text after the number, flags that are not
    // vertical, or being a hint.
    const Row rows[] = {
        {"caret.2", slVertical, false, true},      {"caret.1", slVertical, false, true},
        {"caret.10", slVertical, false, true},     {"caret.1", slHorizontal, false, false},
        {"caret.", slVertical, false, false},      {"caret.x", slVertical, false, false},
        {"Caret.1", slVertical, false, false},     {"caret.1.alt", slVertical, false, false},
        {"caret.3", 0x1000, false, false},         {"caret.4", slVertical, true, false},
    };
    ovLayer l = ovLayer::createInstance();
    double x = 100;
    std::vector<double> carets;
    size_t guides = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ovGuideLine g = line(r.name, {x, 0}, {x, 100}, r.flags);
        if (r.hinted)
            g.setIsHint(true);
        EXPECT_EQ(ovLayer::isCaretGuideline(g), r.caret);
        l.appendGuideline(g);
        if (r.caret)
            carets.push_back(x);
        else if (!r.hinted)
            ++guides;
        // A position of its own for each row lets a value name its row. The carets stand at 100,
        // 110 and 120 for the numbers 2, 1 and 10, so sorting by number would put 110 first.
        x += 10;
    }
    ts::Layer out;
    l.fillTsData(&out, 1);
    ASSERT_EQ(out.carets.size(), carets.size());
    for (size_t i = 0; i < carets.size(); ++i)
        EXPECT_EQ(out.carets[i].value.value, carets[i]) << "list order, not the number";
    // Six of the ten rows: three are carets and the hinted one is no plain guideline.
    EXPECT_EQ(out.guides.size(), guides);
    // The horizontal "caret.1" stays among the guides, so the name alone cannot be the test; equal
    // x at both ends marks the vertical one.
    for (const ts::Guide& g : out.guides)
        EXPECT_FALSE(g.name == "caret.1" && g.p0.x == g.p1.x) << "a caret is not also a guide";

    // A target that already holds carets keeps them.
    ts::Layer held;
    ts::Caret c;
    c.value.value = 7;
    held.carets.push_back(c);
    // The layer has three carets, but a target with one of its own gets none of them: the two
    // lists are not merged.
    l.fillTsCarets(&held);
    ASSERT_EQ(held.carets.size(), 1u);
    EXPECT_EQ(held.carets[0].value.value, 7);
}

// Sticker shapes become sticker records in the font's units, replacing what the target held.
TEST_F(LayerGuidelines, StickersBecomeRecords)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    package->style->metrics.upm = 2048;
    const ovPackage handle(package.get());
    ASSERT_EQ(handle.upm(), 2048);
    auto* tsg = new ts::Glyph("a");
    package->font->addGlyph(tsg);
    ovGlyph g(tsg, package.get());
    ovLayer l = ovLayer::createInstance();
    g.addLayer(l, true, false, true);
    g.d()->needImport = false;

    ovSticker arrow(StickerCircle, {QPointF(10, 20), QPointF(110, 20)});
    l.addShape(ovShape(arrow), true);
    ovSticker note(QStringLiteral("Check"));
    note.setTextRect(QRectF(100, 200, 300, 40));
    l.addShape(ovShape(note), true);
    // An ordinary outline beside the two stickers: it must give no record, and in the last fill it
    // is the one shape written.
    l.addShape(ovShape(ts::Shape(box(0, 0, 10, 10))), true);

    ts::Layer out;
    out.stickers.push_back(ts::Sticker());
    l.fillTsStickers(&out);
    ASSERT_EQ(out.stickers.size(), 2u) << "replaced, one record per sticker shape";
    // Layer coordinates are scaled by 2048 / 1000 to the font's units per em, so the arrow's start
    // at 10 is written as 20.48 and its end at 110 as 225.28.
    const double s = 2.048;
    const ts::Sticker& a = out.stickers.front();
    EXPECT_EQ(a.kind, int(StickerCircle));
    EXPECT_NEAR(a.p1.x, 10 * s, 1e-9);
    EXPECT_NEAR(a.p2.x, 110 * s, 1e-9);
    EXPECT_NEAR(a.p2.y, 20 * s, 1e-9);
    EXPECT_TRUE(a.text.empty());
    const ts::Sticker& t = out.stickers.back();
    EXPECT_EQ(t.kind, 0);
    EXPECT_EQ(t.text, "Check");
    // A text record runs along the middle of its rectangle: 200 + 40 / 2 = 220, scaled to 450.56.
    // Both ends are drawn in by 12, counted in font units after scaling: the left edge 204.8
    // becomes 216.8 and the right edge 819.2 becomes 807.2.
    EXPECT_NEAR(t.p1.x, 100 * s + 12, 1e-9);
    EXPECT_NEAR(t.p1.y, 220 * s, 1e-9);
    EXPECT_NEAR(t.p2.x, t.p1.x + 300 * s - 24, 1e-9);
    EXPECT_NEAR(t.p2.y, t.p1.y, 1e-9);

    ts::Layer viaFill;
    // Bit 1, which asks for guides, brings the stickers as well.
    l.fillTsData(&viaFill, 1);
    EXPECT_EQ(viaFill.stickers.size(), 2u);
    EXPECT_EQ(viaFill.shapes.size(), 1u) << "stickers never become outlines";
}
