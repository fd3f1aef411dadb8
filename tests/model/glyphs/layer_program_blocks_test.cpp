// A layer's hinting program in the glyph's stored forms: lines of the command text for a glyph of
// a font, the dictionary form otherwise, the dictionary form kept by older files at glyph level
// for the active layer, and commands that do not verify dropped on reading; and the layer's
// TrueType glyph record, kept as a copy and stored with the layer.
#include "model/block_roundtrip.h"

#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <cstring>

#include <memory>
#include <mutex>

namespace {

constexpr int kTag = 11;

ts::Shape square()
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(0, 700));
    c.addNode(ts::Node::On, ts::Point(100, 700));
    c.addNode(ts::Node::On, ts::Point(100, 0));
    return ts::Shape(c);
}

// Every kind of parameter: zone and stem names, alignments, sizes and shifts, negative values,
// names with spaces-free punctuation and non-ASCII point names.
const char* const kProgram[] = {
    "alignt c top",
    "alignb a base",
    "singleh a b .none left",
    "singlev a d h20 right",
    "doubleh a b v100",
    "doublev b c .round",
    "alignh rsb center",
    "interpolateh é lsb rsb",
    "mdeltav c 12-14 3",
    "fdeltah b 9-10 2 -1",
};

QList<ovTTHCommand> program()
{
    QList<ovTTHCommand> out;
    for (const char* line : kProgram) {
        ovTTHCommand c;
        EXPECT_TRUE(c.fromString(QString::fromUtf8(line))) << line;
        out << c;
    }
    return out;
}

QStringList lines(const ovLayer& l)
{
    QStringList out;
    for (const ovTTHCommand& c : *l.tthProgram())
        out << c.toString();
    return out;
}

QByteArray writeBinary(const ovGlyph& g)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(kTag, g);
    return out;
}

ovGlyph readBinary(QByteArray bytes)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ovGlyph back;
    if (r.readTag(tag))
        back = ovGlyph(r.readObject(62));
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return back;
}

QByteArray writeJson(const ovGlyph& g) { return modeltest::writeJsonArray({g}, kTag); }

ovGlyph readJson(QByteArray text)
{
    StorageInfo s(5);
    s.formatVersion = 8;
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    const QList<ovObject> back = modeltest::readJsonArray(r, 62);
    return back.size() == 1 ? ovGlyph(back.first()) : ovGlyph();
}

class LayerProgramBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
        owned.clear();
        handle = ovPackage();
        package.reset();
    }
    // A glyph with a Regular and a Bold layer, Bold active and carrying the program; with a font
    // when asked.
    ovGlyph glyph(bool withFont)
    {
        ts::Package* p = nullptr;
        if (withFont) {
            auto* style = new ts::Style;
            auto* font = new ts::Font;
            package = std::make_unique<ts::Package>(style, font);
            style->remove();
            font->remove();
            handle = ovPackage(package.get());
            p = package.get();
        }
        auto* tsg = new ts::Glyph("H");
        owned.push_back(tsg);
        ovGlyph g(tsg, p);
        g.completeImport();
        ovLayer regular = ovLayer::createInstance();
        regular.setName("Regular");
        regular.addShape(ovShape(square()));
        ovLayer bold = ovLayer::createInstance();
        bold.setName("Bold");
        bold.addShape(ovShape(square()));
        g.addLayers({regular, bold});
        g.setActiveLayer(g.findLayer("Bold"), false);
        bold.setTthProgram(program());
        return g;
    }
    std::vector<ts::Glyph*> owned;
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
};

QStringList expectedLines()
{
    QStringList out;
    for (const ovTTHCommand& c : program())
        out << c.toString();
    return out;
}

} // namespace

TEST_F(LayerProgramBlocks, TheProgramComesBackInBothFormsWithAndWithoutAFont)
{
    for (bool withFont : {false, true}) {
        SCOPED_TRACE(withFont ? "glyph of a font" : "glyph without a font");
        const ovGlyph g = glyph(withFont);
        ASSERT_EQ(lines(g.findLayer("Bold")), expectedLines());

        const QByteArray bytes = writeBinary(g);
        const QByteArray text = writeJson(g);
        // A glyph of a font stores lines; one without a font the dictionary form.
        EXPECT_EQ(text.contains("\"tth\""), withFont) << text.toStdString();
        EXPECT_EQ(text.contains("\"TTHProgram\""), !withFont) << text.toStdString();
        for (const ovGlyph& back : {readBinary(bytes), readJson(text)}) {
            ASSERT_TRUE(back.isValid());
            EXPECT_EQ(lines(back.findLayer("Bold")), expectedLines());
            EXPECT_TRUE(back.findLayer("Regular").tthProgram()->isEmpty());
        }
        if (!withFont) {
            // A glyph read on its own has no font, so only this form writes again the same.
            EXPECT_EQ(writeBinary(readBinary(bytes)).toHex().toStdString(), bytes.toHex().toStdString());
            EXPECT_EQ(writeJson(readJson(text)).toStdString(), text.toStdString());
        }
        TearDown();
        SetUp();
    }
}

// The dictionary form as older files keep it at glyph level: it goes to the active layer;
// commands that do not verify and entries no reader knows are left out.
TEST_F(LayerProgramBlocks, AGlyphLevelProgramGoesToTheActiveLayerWithoutTheCommandsThatDoNotVerify)
{
    const ovGlyph g = glyph(false);
    QByteArray text = writeJson(g);
    const int at = text.indexOf(",\"TTHProgram\":{");
    ASSERT_GT(at, 0) << text.toStdString();
    // The program's dictionary ends where the Bold layer does.
    const int end = text.indexOf("}}}]", at);
    ASSERT_GT(end, at);
    QByteArray program = text.mid(at + 1, end + 2 - at - 1);
    text.remove(at, end + 2 - at);
    ASSERT_FALSE(text.contains("TTHProgram"));
    // A link with one point, a command of an unknown code with a point, an entry of another kind
    // in the program and one in a command.
    program.replace("\"TTHProgram\":{",
                    "\"TTHProgram\":{\"TTHCommand\":{\"TTHCommCode\":5,\"TTHCommPointName\":\"a\","
                    "\"TTHCommParamStr\":\"v100\"},\"TTHCommand\":{\"TTHCommCode\":11,\"TTHCommPointName\":\"a\"},"
                    "\"name\":\"stray\",");
    program.replace("{\"TTHCommCode\":2,", "{\"note\":\"stray\",\"TTHCommCode\":2,");
    const int name = text.indexOf("\"name\":\"H\",");
    ASSERT_GT(name, 0);
    text.insert(name + int(strlen("\"name\":\"H\",")), program + ",");

    const ovGlyph back = readJson(text);
    ASSERT_TRUE(back.isValid()) << text.toStdString();
    const ovLayer active = back.activeLayer(false);
    ASSERT_TRUE(active.isValid());
    EXPECT_EQ(lines(active).join('|').toStdString(), expectedLines().join('|').toStdString());
    for (const ovLayer& l : *back.layers(false))
        if (l != active)
            EXPECT_TRUE(l.tthProgram()->isEmpty()) << l.name().toStdString();
}

// The layer's reader on its own: a block with the dictionary form replaces the program.
TEST_F(LayerProgramBlocks, ReadingTheDictionaryFormReplacesTheProgram)
{
    const ovGlyph g = glyph(false);
    const ovLayer bold = g.findLayer("Bold");
    QByteArray bytes;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&bytes, &s, nullptr);
        w.dictCreate(1);
        bold.d()->_write_tth_program(w);
        w.dictClose();
    }
    const ovLayer other = g.findLayer("Regular");
    ovTTHCommand stale;
    ASSERT_TRUE(stale.fromString(QStringLiteral("alignh lsb round")));
    other.setTthProgram({stale});
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    ASSERT_TRUE(r.dictOpen());
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, 86);
    other.readTTH(r);
    r.dictClose();
    EXPECT_EQ(lines(other), expectedLines());
}

// The layer's TrueType glyph record is its own copy, goes with null, and is stored with the layer.
TEST_F(LayerProgramBlocks, TheTrueTypeRecordIsACopyAndTravelsWithTheLayer)
{
    const ovGlyph g = glyph(false);
    const ovLayer bold = g.findLayer("Bold");
    EXPECT_EQ(bold.ttData(), nullptr);
    ts::TrueTypeData record;
    record.state = ts::TrueTypeData::sValid;
    record.advanceWidth = 600;
    record.leftSideBearing = -12;
    record.xMax = 580;
    record.yMax = 700;
    record.endpoint = {3};
    for (int i = 0; i < 4; ++i) {
        ts::TrueTypePoint p;
        p.x = int16_t(i * 100);
        p.y = int16_t(i % 2 ? 700 : 0);
        p.flags = 1;
        record.points.push_back(p);
    }
    record.instructions = {char(0xB0), char(0x01), char(0x2F)};
    record.hdmx = {{12, 7}, {16, 10}};
    bold.setTTData(&record);
    ASSERT_NE(bold.ttData(), nullptr);
    EXPECT_NE(bold.ttData(), &record);
    record.advanceWidth = 1;
    EXPECT_EQ(bold.ttData()->advanceWidth, 600) << "the layer keeps its own copy";
    bold.setTTData(bold.ttData());
    EXPECT_EQ(bold.ttData()->advanceWidth, 600) << "its own record given back stays";

    for (const ovGlyph& back : {readBinary(writeBinary(g)), readJson(writeJson(g))}) {
        ASSERT_TRUE(back.isValid());
        const ts::TrueTypeData* t = back.findLayer("Bold").ttData();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->advanceWidth, 600);
        EXPECT_EQ(t->leftSideBearing, -12);
        EXPECT_EQ(t->xMax, 580);
        EXPECT_EQ(t->yMax, 700);
        EXPECT_EQ(t->endpoint, std::vector<uint16_t>{3});
        ASSERT_EQ(t->points.size(), 4u);
        EXPECT_EQ(t->points[3].x, 300);
        EXPECT_EQ(t->points[3].y, 700);
        EXPECT_EQ(t->instructions, record.instructions);
        EXPECT_EQ(t->hdmx, record.hdmx);
        EXPECT_EQ(back.findLayer("Regular").ttData(), nullptr);
    }
    bold.setTTData(nullptr);
    EXPECT_EQ(bold.ttData(), nullptr);
    EXPECT_FALSE(bold.hasTTData());
    EXPECT_EQ(ovLayer().ttData(), nullptr);
    ovLayer().setTTData(&record);
}
