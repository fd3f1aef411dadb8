// End to end: a designspace document we write and the UFO sources written beside it build a
// variable font with fontmake, whose fvar, avar and GSUB carry our axis, map and rule, and
// HarfBuzz shows the rule's substitution firing on the heavy side only.
#include "model/designspace/designrule.h"
#include "model/designspace/designspace_helpers.h"
#include "model/designspace/designspaceutils.h"
#include "model/designspace/designspacewriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Goes up the left side and down the right, clockwise when x0 < x1 and y0 < y1. Each box starts at
// the same corner and has four nodes, so the same glyph in two masters matches point by point, as
// interpolation requires.
ts::Contour box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.nodes.push_back(ts::Node(ts::Node::Move, ts::Point(x0, y0)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(x0, y1)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(x1, y1)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(x1, y0)));
    return c;
}

// One master: the same glyphs and contour structure, stems as heavy as the stem width says.
std::unique_ptr<ts::Package> master(const char* style, double stem)
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    package->style->names.tfn = "Orvanta Rules";
    package->style->names.tsn = style;
    package->style->metrics.upm = 1000;
    package->style->metrics.ascender = 800;
    package->style->metrics.descender = -200;
    // A code of 0 means no Unicode value, so .notdef and A.alt can't be reached from text; A.alt
    // can appear only through a substitution. The glyph is still filled in through g after
    // addGlyph has received the pointer.
    auto add = [&](const char* name, unsigned code, double width, std::vector<ts::Contour> contours) {
        auto* g = new ts::Glyph(name);
        g->advanceWidth = width;
        if (code)
            g->addUnicode(code);
        package->font->addGlyph(g);
        ts::Layer& layer = *g->tsDataCreate()->bodyLayerStrict();
        for (const ts::Contour& c : contours)
            layer.addContour(c);
    };
    add(".notdef", 0, 500, {box(50, 0, 450, 700)});
    add("space", 0x20, 250, {});
    // Two uprights: stem 40 gives x 50 to 90 and 510 to 550, stem 160 gives 50 to 210 and 390 to
    // 550, so they never meet. The advance width stays 600 in both masters.
    add("A", 0x41, 600, {box(50, 0, 50 + stem, 700), box(550 - stem, 0, 550, 700)});
    add("A.alt", 0, 600, {box(50, 0, 550, stem), box(50, 700 - stem, 550, 700)});
    // Comes after the last add(), since it is given the finished glyph list.
    otl::_names.update(package->font->glyphs);
    return package;
}

// Shapes "AA" at the given axis position. Positions and clusters are switched off, which leaves
// only glyph names, such as [A|A]. If hb-shape can't run, the result is an empty string, which
// matches none of the expected texts.
QString glyphsShaped(const QString& font, const QString& variations)
{
    QProcess p;
    p.start(QStringLiteral("hb-shape"), {QStringLiteral("--no-positions"), QStringLiteral("--no-clusters"),
                                         QStringLiteral("--variations=") + variations, font, QStringLiteral("AA")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(DesignSpaceFontmake, VariableFontCarriesAxisMapAndRule)
{
    // command -v returns 0 only when the tool is found. Any other result, including sh itself
    // failing to start, skips the test instead of failing it.
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v fontmake >/dev/null")}) != 0)
        GTEST_SKIP() << "fontmake missing";
    const QString dir = dstest::tempDir() + QStringLiteral("/fontmake");
    QDir().mkpath(dir);

    DesignSpaceFont font;
    font.masterNames = QStringList{QStringLiteral("Light"), QStringLiteral("Bold"), QStringLiteral("#instance")};
    font.defaultMaster = QStringLiteral("Light");
    font.familyName = QStringLiteral("Orvanta Rules");
    ovAxis weight{QStringLiteral("Weight")};
    weight.tag = QStringLiteral("wght");
    weight.minimum = 300;
    weight.maximum = 700;
    weight.defaultValue = 300;
    weight.designMinimum = 30;
    weight.designMaximum = 170;
    // The map bends on purpose: on a straight line user 400 would be design 65, but here it is 60,
    // so the font needs an avar table to carry the difference.
    weight.setMap({{30, 300}, {60, 400}, {170, 700}}, false);
    font.axes = {weight};
    const QMap<QString, double> at = {{QStringLiteral("Light"), 30}, {QStringLiteral("Bold"), 170}};
    // Shared by the callbacks below, which hold it by reference: setMaster changes it, and
    // currentMaster, styleName and location read it. font must therefore not be used after this
    // test's scope ends.
    QString current = QStringLiteral("Light");
    font.currentMaster = [&] { return current; };
    font.setMaster = [&](const QString& n) { current = n; };
    font.styleName = [&] { return current; };
    // An empty name stands for the current master.
    font.location = [&](const QString& n) {
        ovLocation l;
        l.insert(QStringLiteral("wt"), LocationValue(at.value(n.isEmpty() ? current : n)));
        return l;
    };
    font.canInterpolate = [](const QString&) { return true; };
    font.masterLib = [](const QString&) { return QMap<QString, QVariant>(); };
    // ASSERT_TRUE returns from the lambda alone, which works because the lambda returns void. If
    // it fails no rule is added, and the test body carries on.
    font.collectRules = [](const QList<ovAxis>& axes, QList<DesignRule>& rules) {
        DesignRule r;
        // The limit 120 is in design units, between the masters at 30 and 170.
        ASSERT_TRUE(interpret_rule(QStringLiteral("~wt>120"), r, QStringLiteral("A.alt"), n2id(QStringLiteral("A.alt")),
                                   axes));
        _add_rule(rules, r);
    };
    QDomDocument doc;
    QMap<QString, QString> files;
    createDesignSpace(font, doc, QString(), files, true, {});
    // Three names went in but two files are expected: "#instance" gets no source file.
    ASSERT_EQ(files.size(), 2) << files.keys().join(QLatin1Char(' ')).toStdString();

    // The UFO sources under the names the document gives them.
    const std::unique_ptr<ts::Package> light = master("Light", 40), bold = master("Bold", 160);
    // The sources have to be saved under the names in files, because the document refers to them
    // by those names.
    for (const auto& m : {std::make_pair(QStringLiteral("Light"), light.get()), std::make_pair(QStringLiteral("Bold"), bold.get())}) {
        const QString path = dir + QLatin1Char('/') + files.value(m.first);
        ts::Options::UfoFontExport options;
        options.formatVersion = 3;
        // A new lib for each master: prepareHintsData receives it first, then go() gets the same
        // one for writing.
        ufo::PListObj lib(ufo::Dict, "", "");
        ufo::Writer writer;
        writer.prepareHintsData(m.second, options, &lib);
        ASSERT_TRUE(writer.go(*m.second, path.toStdString() + "/", options, &lib, nullptr)) << path.toStdString();
    }
    const QString document = dir + QStringLiteral("/x.designspace");
    {
        // The inner scope closes the file, so the whole document is on disk before fontmake
        // starts.
        QFile f(document);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(doc.toByteArray(2));
    }
    const QString output = dir + QStringLiteral("/x-VF.ttf");
    QProcess make;
    make.setWorkingDirectory(dir);
    // Error output is merged in, so the message of the exit code check below shows what fontmake
    // complained about.
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("fontmake"), {QStringLiteral("-m"), document, QStringLiteral("-o"), QStringLiteral("variable"),
                                            QStringLiteral("--output-path"), output});
    // Waits up to five minutes; it also fails when the process never started.
    ASSERT_TRUE(make.waitForFinished(300000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAll().toStdString();

    QByteArray out;
    // The script rounds its numbers so they can be compared as text. A missing avar gives an empty
    // list, while a GSUB without FeatureVariations raises an error, and the exit code check fails.
    ASSERT_EQ(dstest::runPython(QStringLiteral("import sys, json\n"
                                               "from fontTools.ttLib import TTFont\n"
                                               "f = TTFont(sys.argv[1])\n"
                                               "a = f['fvar'].axes[0]\n"
                                               "seg = f['avar'].segments['wght'] if 'avar' in f else {}\n"
                                               "fv = f['GSUB'].table.FeatureVariations\n"
                                               "rec = fv.FeatureVariationRecord[0]\n"
                                               "cond = rec.ConditionSet.ConditionTable[0]\n"
                                               "print(json.dumps({'axis': [a.axisTag, a.minValue, a.defaultValue, a.maxValue],\n"
                                               "  'avar': sorted([round(k, 4), round(v, 4)] for k, v in seg.items()),\n"
                                               "  'records': fv.FeatureVariationCount,\n"
                                               "  'cond': [round(cond.FilterRangeMinValue, 3), round(cond.FilterRangeMaxValue, 3)]}))\n"),
                                {output}, &out),
              0)
        << out.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(out).object();
    // The default equals the minimum, so nothing varies below it; the -1 entry in avar is there
    // because the table format requires it.
    EXPECT_EQ(QJsonDocument(r.value(QStringLiteral("axis")).toArray()).toJson(QJsonDocument::Compact),
              QByteArray("[\"wght\",300,300,700]"));
    // User 400 lies a quarter of the way; its design value 60 lies 30/140 of the way.
    EXPECT_EQ(QJsonDocument(r.value(QStringLiteral("avar")).toArray()).toJson(QJsonDocument::Compact),
              QByteArray("[[-1,-1],[0,0],[0.25,0.2143],[1,1]]"));
    EXPECT_EQ(r.value(QStringLiteral("records")).toInt(), 1);
    // The rule starts at design 120: normalised (120 - 30) / 140 in avar's output space.
    const QJsonArray cond = r.value(QStringLiteral("cond")).toArray();
    ASSERT_EQ(cond.size(), 2);
    // The tolerance covers both the script's rounding to three decimals and the font's 2.14
    // fixed-point numbers: 90 / 140 = 0.64286 is printed as 0.643.
    EXPECT_NEAR(cond[0].toDouble(), 90.0 / 140, 0.002);
    // The rule has no upper limit, so the condition runs to the end of the axis.
    EXPECT_NEAR(cond[1].toDouble(), 1, 1e-9);

    // Design 120 is user 400 + (60 / 110) x 300, about 564.
    EXPECT_EQ(glyphsShaped(output, QStringLiteral("wght=300")), QStringLiteral("[A|A]"));
    // The two inner positions lie on either side of the limit: 500 is design 60 + 100 x 110 / 300
    // = 96.7, below 120, and 600 is design 133.3, above it.
    EXPECT_EQ(glyphsShaped(output, QStringLiteral("wght=500")), QStringLiteral("[A|A]"));
    EXPECT_EQ(glyphsShaped(output, QStringLiteral("wght=600")), QStringLiteral("[A.alt|A.alt]"));
    EXPECT_EQ(glyphsShaped(output, QStringLiteral("wght=700")), QStringLiteral("[A.alt|A.alt]"));
}
