// Composite glyphs of real TrueType fonts through project files: saved in both forms and reopened,
// every layer holds the components fontTools reads in the source (base glyph names, order and
// transforms), and an undo snapshot neither loses nor doubles the components a layer keeps as
// font data.
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace projecttest;

namespace {

// name -> [[base, xx, xy, yx, yy, dx, dy], ...] for every composite glyph of the font.
constexpr const char* kComposites = R"(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
out = {}
for name in f.getGlyphOrder():
    g = f['glyf'][name]
    if g.isComposite():
        out[name] = [[b] + list(t) for b, t in (c.getComponentInfo() for c in g.components)]
print(json.dumps(out))
)";

using Components = QList<QPair<QString, QTransform>>;

QMap<QString, Components> sourceComposites(const char* path)
{
    QByteArray out;
    QMap<QString, Components> all;
    if (runPython({QStringLiteral("-c"), QString::fromLatin1(kComposites), QString::fromLatin1(path)}, &out) != 0)
        return all;
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        Components list;
        for (const QJsonValue& v : it.value().toArray()) {
            const QJsonArray c = v.toArray();
            list.append(qMakePair(c[0].toString(), QTransform(c[1].toDouble(), c[2].toDouble(), c[3].toDouble(),
                                                               c[4].toDouble(), c[5].toDouble(), c[6].toDouble())));
        }
        all.insert(it.key(), list);
    }
    return all;
}

// The components the glyph's layers give when written into font data with components kept:
// those still held as font data and the component shapes alike.
Components modelComponents(const ovGlyph& g, int* layers)
{
    Components list;
    *layers = 0;
    for (const ovLayer& l : *g.layers(true)) {
        ++*layers;
        ts::Layer out;
        l.fillTsData(&out, 0x8);
        for (const ts::Component& c : out.components)
            list.append(qMakePair(QString::fromStdString(c.name), fromTsMatrix(c.matrix)));
    }
    return list;
}

std::string describe(const Components& list)
{
    QStringList items;
    for (const auto& c : list) {
        const QTransform& t = c.second;
        items << QStringLiteral("%1(%2 %3 %4 %5 %6 %7)")
                     .arg(c.first)
                     .arg(t.m11())
                     .arg(t.m12())
                     .arg(t.m21())
                     .arg(t.m22())
                     .arg(t.dx())
                     .arg(t.dy());
    }
    return items.join(QLatin1Char(' ')).toStdString();
}

bool same(const Components& a, const Components& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QTransform& x = a[i].second;
        const QTransform& y = b[i].second;
        const double d = std::max({std::fabs(x.m11() - y.m11()), std::fabs(x.m12() - y.m12()),
                                   std::fabs(x.m21() - y.m21()), std::fabs(x.m22() - y.m22()),
                                   std::fabs(x.dx() - y.dx()), std::fabs(x.dy() - y.dy())});
        if (a[i].first != b[i].first || d > 1e-4)
            return false;
    }
    return true;
}

// Every glyph of the font: a composite of the source has the same components in the model, any
// other glyph none. Returns how many composites were compared.
int compareAll(const ovPackage& font, ts::Package* data, const QMap<QString, Components>& source)
{
    int composites = 0;
    int mismatches = 0;
    for (ts::Glyph* tsg : data->font->glyphs) {
        const QString name = QString::fromStdString(tsg->name);
        const ovGlyph g = font.findName(name, false);
        if (!g.isValid()) {
            ADD_FAILURE() << name.toStdString() << " missing";
            continue;
        }
        int layers = 0;
        const Components got = modelComponents(g, &layers);
        const Components want = source.value(name);
        EXPECT_EQ(layers, 1) << name.toStdString();
        if (!same(got, want) && ++mismatches <= 10)
            ADD_FAILURE() << name.toStdString() << ": want " << describe(want) << ", got " << describe(got);
        if (!want.isEmpty())
            ++composites;
    }
    EXPECT_EQ(mismatches, 0);
    return composites;
}

class ProjectComposites : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_F(ProjectComposites, ReopenedProjectsKeepEveryComposite)
{
    const char* fonts[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    const QString dir = freshDir("composites");
    for (const char* path : fonts) {
        SCOPED_TRACE(path);
        const QMap<QString, Components> source = sourceComposites(path);
        ASSERT_GT(source.size(), 100) << "fontTools reads the source's composites";
        OpenedFont f;
        ASSERT_TRUE(openFont(path, f));
        EXPECT_EQ(compareAll(f.handle, f.package.get(), source), source.size()) << "as opened";
        const QString base = dir + QLatin1Char('/') + QFileInfo(QString::fromLatin1(path)).completeBaseName();
        for (const bool json : {false, true}) {
            SCOPED_TRACE(json ? "ykj" : "ykc");
            const QString project = base + (json ? QStringLiteral(".ykj") : QStringLiteral(".ykc"));
            QString why;
            ASSERT_TRUE(save(f.handle, project, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary,
                             nullptr, &why))
                << why.toStdString();
            ovPackage back = open(project, json, &why);
            ASSERT_TRUE(back.isLive()) << why.toStdString();
            PackageImpl* impl = packageImplOf(back);
            ASSERT_TRUE(impl && impl->package);
            EXPECT_EQ(compareAll(back, impl->package, source), source.size());
            // Saved again from the reopened font, where they are component shapes now.
            const QString again = base + (json ? QStringLiteral(".again.ykj") : QStringLiteral(".again.ykc"));
            ASSERT_TRUE(save(back, again, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary));
            ovPackage third = open(again, json, &why);
            ASSERT_TRUE(third.isLive()) << why.toStdString();
            EXPECT_EQ(compareAll(third, packageImplOf(third)->package, source), source.size());
            back.release();
            third.release();
        }
    }
}

// An undo snapshot read back into the layer it was taken from leaves the font-data components as
// they were: none lost, none doubled as shapes.
TEST_F(ProjectComposites, SnapshotsLeaveFontDataComponentsInPlace)
{
    OpenedFont f;
    ASSERT_TRUE(openFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", f));
    const ovGlyph g = f.handle.findName(QStringLiteral("Aacute"), false);
    ASSERT_TRUE(g.isValid());
    const ovLayer layer = g.activeLayer();
    ASSERT_TRUE(layer.isValid());
    int layers = 0;
    const Components before = modelComponents(g, &layers);
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(layer.d()->rest.components.size(), 2u);
    const int shapesBefore = layer.d()->shapes.size();

    StorageInfo storage(3);
    QByteArray bytes;
    {
        BlockWriterYKC w(&bytes, &storage, nullptr);
        layer.d()->writeDataBlock(w);
    }
    BlockReaderYKC r(&bytes, &storage);
    ASSERT_TRUE(layer.d()->readDataBlock(r));
    EXPECT_EQ(layer.d()->rest.components.size(), 2u);
    EXPECT_EQ(layer.d()->shapes.size(), shapesBefore);
    EXPECT_TRUE(same(modelComponents(g, &layers), before)) << describe(modelComponents(g, &layers));
}
