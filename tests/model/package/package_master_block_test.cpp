// The master record's block in both forms, the master list readers and the master naming helpers.
#include "model/package_blocks_helpers.h"

#include "model/shapes/ovguideline.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace blocktest;

namespace {

// Fills many fields of one record at once, so a single write and read passes through most kinds of
// entry: texts, numbers, flags, maps, zones and stems. fontZonesT is not set here; the round-trip
// test adds that zone through guidelines.
PackageMaster fullMaster()
{
    PackageMaster m(QStringLiteral("Bold Condensed"));
    m.tsn = "Bold Cond";
    m.ffn = "Fam Bold Cond";
    m.psn = "Fam-BoldCond";
    m.sgn = "Fam Cond";
    m.weightName = "Bold";
    m.widthName = "Condensed";
    m.otherName = "Other";
    m.slopeName = "Upright";
    m.note = QString::fromUtf8("Ünïcode note");
    m.mark = 5;
    m.ascender = 780;
    m.descender = -220;
    m.xHeight = 520;
    m.capsHeight = 710;
    m.measurement = 410;
    m.ascenderLocked = m.descenderLocked = m.xHeightLocked = m.capsHeightLocked = m.measurementLocked = true;
    m.weight = 700;
    m.width = 3;
    m.italicAngle = -12;
    m.lineGap = 90;
    m.safeTop = 1000;
    m.safeBottom = -300;
    m.underlineThickness = 50;
    m.underlinePosition = -100;
    m.caretOffset = 4;
    m.curveTension = 0.55;
    m.cornerTension = 0.6;
    m.inktrapLen = 3;
    m.bold = m.italic = m.monospaced = true;
    m.panose = {2, 11, 8, 6, 3, 5, 4, 2, 2, 4};
    m.canInterpolate = false;
    m.location = {{"wght", 700}, {"wdth", 75}};
    // These codes survive the trip in both forms, since expectSame compares the whole map. A code
    // the block does not know, such as the 99 used in a later test, would be dropped and break
    // that comparison.
    m.measures = {{1, 90}, {7, 88}, {28, 710}};
    // The values are of mixed types on purpose. The binary form gives the bool back as text, which
    // is why expectSame compares only the keys of this map.
    m.otherData = {{"hhea_ascender", 900}, {"ProcessLoops", true}, {"subscript_x_size", 650}};
    m.lib = {{"com.example.key", QStringLiteral("value")}};
    m.hintingParameters.blueShift = 3;
    m.hintingParameters.blueScale = 0.05;
    m.hintingParameters.forceBold = true;
    m.hintingParameters.maxStorage = 64;
    ovZone top;
    top.position = 500;
    top.width = 12;
    top.name = "x";
    top.program = {{12, 8}};
    ovZone bottom;
    bottom.position = 0;
    bottom.width = 10;
    bottom.name = "base";
    bottom.zoneRC = 2;
    m.ttZonesT = {top};
    m.ttZonesB = {bottom};
    m.familyZonesT = {top};
    m.familyZonesB = {bottom};
    ovStem stem;
    stem.width = 80;
    stem.name = "H";
    stem.tags = "lc";
    stem.program = {{2, 20}, {3, 40}};
    m.fontStemsH = {stem};
    // Two stems here against one in each of the other lists, so a reader that filled the wrong
    // list would give a wrong count.
    m.fontStemsV = {stem, stem};
    m.ttStemsH = {stem};
    m.ttStemsV = {stem};
    return m;
}

// Compares a chosen set of fields and goes on after a mismatch, so one run shows all the
// differences. The name is left out and the JSON caller checks it itself. Fields not listed, such
// as weight, safeTop or familyZonesB, are covered only by the round-trip test, which writes the
// record read back and compares the two outputs.
void expectSame(const PackageMaster& a, const PackageMaster& b)
{
    EXPECT_EQ(a.tsn, b.tsn);
    EXPECT_EQ(a.ffn, b.ffn);
    EXPECT_EQ(a.psn, b.psn);
    EXPECT_EQ(a.sgn, b.sgn);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.mark, b.mark);
    // Whole numbers such as 780 or -12 are exact in single precision, so these can be compared
    // strictly, unlike the fractional tensions below.
    EXPECT_DOUBLE_EQ(a.ascender, b.ascender);
    EXPECT_DOUBLE_EQ(a.descender, b.descender);
    EXPECT_DOUBLE_EQ(a.italicAngle, b.italicAngle);
    // The binary form keeps reals in single precision.
    EXPECT_NEAR(a.cornerTension, b.cornerTension, 1e-6);
    EXPECT_NEAR(a.curveTension, b.curveTension, 1e-6);
    EXPECT_EQ(a.measurementLocked, b.measurementLocked);
    EXPECT_EQ(a.monospaced, b.monospaced);
    EXPECT_EQ(a.canInterpolate, b.canInterpolate);
    EXPECT_EQ(a.panose, b.panose);
    EXPECT_EQ(a.location, b.location);
    EXPECT_EQ(a.measures, b.measures);
    EXPECT_EQ(a.hintingParameters, b.hintingParameters);
    EXPECT_EQ(a.ttZonesT, b.ttZonesT);
    EXPECT_EQ(a.ttZonesB, b.ttZonesB);
    EXPECT_EQ(a.familyZonesT, b.familyZonesT);
    EXPECT_EQ(a.fontStemsV, b.fontStemsV);
    EXPECT_EQ(a.ttStemsH, b.ttStemsH);
    EXPECT_EQ(a.otherData.keys(), b.otherData.keys());
    EXPECT_EQ(a.lib, b.lib);
}

// Reads one master with its wrapper: the tag has to be 115, then the dictionary is opened and the
// body is left to readPackageMaster. It serves both forms, so the JSON key "fontMaster" has to
// arrive as the same tag. With a missing or different tag it returns false and leaves out
// untouched.
bool readOneMaster(PackageImpl* impl, BlockReader& r, PackageMaster& out)
{
    int tag = 0;
    if (!r.readTag(tag) || tag != 115 || !r.dictOpen())
        return false;
    // The result is kept until the dictionary is closed, so the reader is closed in the same way
    // whether the body succeeded or failed.
    const bool ok = impl->readPackageMaster(out, r);
    r.dictClose();
    return ok;
}

// Writes, reads and writes again in each form. The second output must equal the first byte for
// byte, which also catches an entry that is lost in reading but not compared by expectSame.
TEST(MasterBlock, BinaryAndJsonRoundTripsAreStable)
{
    Font font;
    PackageMaster m = fullMaster();
    // Zone guidelines stand for the PostScript zones.
    ovZone z;
    z.position = 700;
    z.width = 14;
    z.name = "caps";
    // The zone goes in as guidelines, and reading has to turn it back into an entry of fontZonesT.
    // The checks after the read therefore look for 700/14 "caps" in back alone, by count, name and
    // width.
    font.impl->_convert_zones_to_guidelines(m, {z}, {});

    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); });
    PackageMaster back{QString()};
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) { return readOneMaster(font.impl, r, back); }));
    expectSame(m, back);
    ASSERT_EQ(back.fontZonesT.size(), 1);
    EXPECT_EQ(back.fontZonesT[0].name, QStringLiteral("caps"));
    EXPECT_DOUBLE_EQ(back.fontZonesT[0].width, 14);
    const QByteArray again = writeBinary([&](BlockWriter& w) { font.impl->writePackageMaster(back, w); });
    // Hex text makes a mismatch readable in the test's output, where raw bytes would not be.
    EXPECT_EQ(bin.toHex(' ').toStdString(), again.toHex(' ').toStdString());

    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); });
    expectWellFormedJson(json);
    PackageMaster jback{QString()};
    ASSERT_TRUE(readJson(json, [&](BlockReader& r) { return readOneMaster(font.impl, r, jback); }));
    // Only the JSON round trip checks the name on the record itself; for the binary form the names
    // are checked through the master lists further down.
    EXPECT_EQ(jback.name, m.name);
    expectSame(m, jback);
    EXPECT_EQ(json, writeJson([&](BlockWriter& w) { font.impl->writePackageMaster(jback, w); }));
}

// Fixes which entries are written even when they hold their defaults. A new field that is written
// without a default check adds a key and fails this test.
TEST(MasterBlock, DefaultMasterWritesOnlyTheAlwaysEntries)
{
    Font font;
    const PackageMaster m(QStringLiteral("Regular"));
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); });
    expectWellFormedJson(json);
    const QJsonObject master = QJsonDocument::fromJson(json).object().value("fontMaster").toObject();
    QStringList keys = master.keys();
    keys.sort();
    QStringList expected = {"name",   "ascender", "descender", "xHeight",           "capsHeight", "measurement",
                            "weight", "width",    "panose",    "hintingParameters", "kerning"};
    // Both lists are sorted, so the comparison depends on which keys are present and not on their
    // order.
    expected.sort();
    EXPECT_EQ(keys, expected) << json.toStdString();
    EXPECT_EQ(master.value("panose").toString(), QStringLiteral("0 0 0 0 0 0 0 0 0 0"));
    // The hinting dictionary is written even when it has nothing in it, so a reader meets an empty
    // object and not a missing key.
    EXPECT_TRUE(master.value("hintingParameters").toObject().isEmpty());

    // The binary form reads back to the defaults, corner tension 0.67 included.
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); });
    PackageMaster back{QString()};
    // 0.1 is a marker that differs from the default 0.67. It is still there after the read, which
    // shows that the reader does not reset fields whose entries are absent. Callers that want
    // defaults must pass a newly made record, as the next read does.
    back.cornerTension = 0.1;
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) { return readOneMaster(font.impl, r, back); }));
    EXPECT_DOUBLE_EQ(back.cornerTension, 0.1) << "an entry left out leaves the fresh record's value";
    PackageMaster fresh{QString()};
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) { return readOneMaster(font.impl, r, fresh); }));
    EXPECT_DOUBLE_EQ(fresh.cornerTension, 0.67);
    EXPECT_TRUE(fresh.canInterpolate);
}

// Two rules, checked in both forms. The italic angle comes back limited to the range -60 to 60, so
// 75 gives 60, -90 gives -60 and 10 stays 10. A corner tension equal to the default 0.67 is not
// written, yet reads back as 0.67 because the fresh record already holds it.
TEST(MasterBlock, ValueRules)
{
    Font font;
    struct Case {
        double angle, corner;
        double angleBack;
        bool cornerWritten;
    };
    const Case cases[] = {{75, 0.6, 60, true}, {-90, 0.67, -60, false}, {10, 0.5, 10, true}};
    for (const Case& c : cases) {
        PackageMaster m(QStringLiteral("M"));
        m.italicAngle = c.angle;
        m.cornerTension = c.corner;
        const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); });
        EXPECT_EQ(json.contains("cornerTension"), c.cornerWritten) << c.corner;
        for (bool binary : {true, false}) {
            // A new record for each form, so a value left by the binary read cannot hide an entry
            // missing from the JSON read.
            PackageMaster back{QString()};
            const auto body = [&](BlockReader& r) { return readOneMaster(font.impl, r, back); };
            ASSERT_TRUE(binary ? readBinary(writeBinary([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); }),
                                            body)
                               : readJson(json, body));
            EXPECT_DOUBLE_EQ(back.italicAngle, c.angleBack);
            EXPECT_NEAR(back.cornerTension, c.corner, 1e-6);
        }
    }
}

// Shows where the two forms differ. JSON keeps the bool and the int as such, while the binary form
// returns the bool as the text "true". Both forms drop the unknown key noSuchKey and the unknown
// measurement code 99.
TEST(MasterBlock, OtherValuesAndMeasurementsByForm)
{
    Font font;
    PackageMaster m(QStringLiteral("M"));
    m.otherData = {{"ProcessLoops", true}, {"hhea_ascender", 900}, {"noSuchKey", 3}, {"TtHinter", QStringLiteral("ttfa")}};
    m.measures = {{1, 80}, {7, 70.5}, {99, 1}};
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); });
    expectWellFormedJson(json);
    PackageMaster j{QString()};
    ASSERT_TRUE(readJson(json, [&](BlockReader& r) { return readOneMaster(font.impl, r, j); }));
    EXPECT_EQ(j.otherData.value("ProcessLoops").userType(), int(QMetaType::Bool));
    EXPECT_EQ(j.otherData.value("hhea_ascender").userType(), int(QMetaType::Int));
    EXPECT_EQ(j.otherData.value("hhea_ascender").toInt(), 900);
    EXPECT_EQ(j.otherData.value("TtHinter").toString(), QStringLiteral("ttfa"));
    EXPECT_FALSE(j.otherData.contains("noSuchKey"));
    EXPECT_EQ(j.measures, (QMap<int, double>{{1, 80}, {7, 70.5}}));

    PackageMaster b{QString()};
    ASSERT_TRUE(readBinary(writeBinary([&](BlockWriter& w) { font.impl->writePackageMaster(m, w); }),
                           [&](BlockReader& r) { return readOneMaster(font.impl, r, b); }));
    EXPECT_EQ(b.otherData.value("ProcessLoops").userType(), int(QMetaType::QString));
    EXPECT_EQ(b.otherData.value("ProcessLoops").toString(), QStringLiteral("true"));
    EXPECT_FALSE(b.otherData.contains("noSuchKey"));
    // 70.5 is exact in single precision, so the maps can be compared strictly even after the
    // binary form.
    EXPECT_EQ(b.measures, (QMap<int, double>{{1, 80}, {7, 70.5}}));
}

// Runs three layouts through readPackageMasters: a JSON list with loose names, a list written by
// writePackageMasters, and a dictionary with tag 116. In each, a name standing before a master is
// used for one master only.
TEST(MasterBlock, MasterListsGiveUniqueNames)
{
    Font font;
    // JSON: a "name" element before a "fontMaster" without a name.
    const QByteArray json = R"({"masters":[{"name":"Bold"},{"fontMaster":{"ascender":800}},)"
                            R"({"fontMaster":{"name":"Bold"}},{"fontMaster":{}}]})";
    expectWellFormedJson(json);
    ASSERT_TRUE(readJson(json, [&](BlockReader& r) {
        int tag = 0;
        return r.readTag(tag) && font.impl->readPackageMasters(r, tag);
    }));
    QStringList names;
    for (const PackageMaster& m : font.impl->masters)
        names << m.name;
    // The loose "Bold" goes to the first record, which has no name. The record that brings its own
    // "Bold" then clashes and becomes "Bold1". The last has neither its own name nor a waiting one
    // and stays empty, so the loose name was used up by the first.
    EXPECT_EQ(names, (QStringList{"Bold", "Bold1", ""}));
    EXPECT_DOUBLE_EQ(font.impl->masters[0].ascender, 800);

    // Binary: an empty name gives "Regular"; the list written reads back to the same names.
    font.impl->masters = {PackageMaster(QString()), PackageMaster("Light"), PackageMaster("#instance")};
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writePackageMasters(w, false); });
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
        int tag = 0;
        return r.readTag(tag) && font.impl->readPackageMasters(r, tag);
    }));
    names.clear();
    for (const PackageMaster& m : font.impl->masters)
        names << m.name;
    // The font held three masters before the read and holds two after it, so reading replaces the
    // list and does not append to it. "#instance" does not survive the trip.
    EXPECT_EQ(names, (QStringList{"Regular", "Light"}));

    // The older dictionary: each master takes the name given before it.
    const QByteArray old = writeBinary([&](BlockWriter& w) {
        w.dictCreate(116);
        w.appendValueNoDefault(-7, QByteArray("Wide"));
        PackageMaster a(QStringLiteral("x"));
        // With the record's own name empty, "Wide" under tag -7 is the only name in the data, so
        // it must be the source of the first master's name.
        a.name.clear();
        font.impl->writePackageMaster(a, w);
        font.impl->writePackageMaster(a, w);
        w.dictClose();
    });
    ASSERT_TRUE(readBinary(old, [&](BlockReader& r) {
        int tag = 0;
        return r.readTag(tag) && font.impl->readPackageMasters(r, tag);
    }));
    names.clear();
    for (const PackageMaster& m : font.impl->masters)
        names << m.name;
    // The first master takes "Wide" and the second finds no name waiting, so it stays empty and is
    // not numbered as "Wide1".
    EXPECT_EQ(names, (QStringList{"Wide", ""}));
}

TEST(MasterBlock, CutFilesFailWithoutReadingPastTheirEnd)
{
    Font font;
    PackageMaster m = fullMaster();
    m.kerning.setKerningValue(std::string("A"), std::string("V"), -40, false);
    font.impl->masters = {m, PackageMaster("Light")};
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writePackageMasters(w, false); });
    // The saved samples begin with one byte that tells the form: 0 before binary data, 1 before
    // JSON. The JSON sample also carries the hinting after the masters.
    modeltest::saveSeed("package_records", "masters.bin", QByteArray(1, '\0') + bin);
    modeltest::saveSeed("package_records", "masters.json", QByteArray(1, '\1') + writeJson([&](BlockWriter& w) {
                                                               font.impl->writePackageMasters(w, false);
                                                               font.impl->writeHinting(w);
                                                           }));
    // Cuts at 1, 8, 15 and so on, so the data ends inside tags, lengths and values alike. The
    // return value is not examined; each read has to come to an end on the shortened copy.
    for (int cut = 1; cut < bin.size(); cut += 7) {
        // A new font for each cut, so masters from a partly finished read do not carry over into
        // the next.
        Font other;
        readBinary(bin.left(cut), [&](BlockReader& r) {
            int tag = 0;
            return r.readTag(tag) && other.impl->readPackageMasters(r, tag);
        });
    }
}

// A master added or renamed: its own name stays, every other clash numbers on from 1, and the
// numbered names pass over the master's own name too.
TEST(MasterNaming, AddedAndRenamedMasters)
{
    Font font;
    struct Case {
        QStringList present;
        const char* wanted;
        const char* own;
        const char* made;
    };
    // The number is added to the whole wanted text: "A#1" is taken, "A#1" with 1 gives "A#11",
    // also taken, so "A#12" results. Wanting one's own name returns it unchanged, but wanting
    // "Bold" while owning "Bold1" gives "Bold2". Names are compared with case, and "#instance" may
    // repeat.
    const Case cases[] = {
        {{"Bold", "Bold1"}, "Bold", "", "Bold2"},
        {{"Bold", "Bold1"}, "Bold", "Bold1", "Bold2"},
        {{"Bold", "Bold1"}, "Bold1", "Bold1", "Bold1"},
        {{"Bold"}, "Bold", "Bold", "Bold"},
        {{"Bold"}, "bold", "", "bold"},
        {{"Regular", "#instance"}, "#instance", "", "#instance"},
        {{"#instance"}, "#instance1", "", "#instance1"},
        {{"A#1", "A#11"}, "A#1", "", "A#12"},
        {{"|temp|Bold"}, "|temp|Bold", "", "|temp|Bold1"},
        {{"|temp|Bold"}, "Bold", "", "Bold"},
        {{}, "Light", "", "Light"},
    };
    for (const Case& c : cases) {
        font.impl->masters.clear();
        for (const QString& n : c.present)
            font.impl->masters << PackageMaster(n);
        EXPECT_EQ(font.impl->masterName(c.wanted, c.own), QString(c.made)) << c.wanted << " own " << c.own;
    }
}

TEST(MasterNaming, UniqueNamesAndHelpers)
{
    Font font;
    struct Case {
        QStringList present;
        const char* wanted;
        const char* made;
    };
    // Here there is no own name to spare. The "|temp|" prefix is looked past when a clash is
    // sought, so an existing "Bold" makes "|temp|Bold" become "|temp|Bold1", with the prefix kept.
    const Case cases[] = {
        {{"Regular", "Regular1"}, "Regular", "Regular2"},
        {{"regular"}, "Regular", "Regular"},
        {{"Bold"}, "|temp|Bold", "|temp|Bold1"},
        {{}, "Bold", "Bold"},
        {{"A#1"}, "A#1", "A#11"},
    };
    for (const Case& c : cases) {
        font.impl->masters.clear();
        for (const QString& n : c.present)
            font.impl->masters << PackageMaster(n);
        EXPECT_EQ(font.impl->makeMasterName(c.wanted), QString(c.made)) << c.wanted;
    }

    QMap<QString, QVariant> other{{"kept", 1}};
    // With the last argument true, halves are rounded away from zero: 12.5 gives 13 and -12.5
    // gives -13. With false the value is stored as it is.
    PackageImpl::_set_other_data(other, "up", 12.5, true);
    PackageImpl::_set_other_data(other, "down", -12.5, true);
    PackageImpl::_set_other_data(other, "raw", 12.5, false);
    // The key already exists, so its value 1 stays and 7 is ignored; the helper only fills in what
    // is absent.
    PackageImpl::_set_other_data(other, "kept", 7.0, true);
    PackageImpl::_set_other_data(other, "flag", true);
    EXPECT_DOUBLE_EQ(other.value("up").toDouble(), 13);
    EXPECT_DOUBLE_EQ(other.value("down").toDouble(), -13);
    EXPECT_DOUBLE_EQ(other.value("raw").toDouble(), 12.5);
    EXPECT_EQ(other.value("kept").toInt(), 1);
    EXPECT_TRUE(other.value("flag").toBool());

    // check_value compares a number with the first code's measurement plus the second's, and a
    // negative second code subtracts: 700 + 12 = 712 and -250 - 10 = -260. First code 0 stands for
    // the value zero, but an absent first code such as 29 fails even against 0.
    const QMap<int, double> measures{{28, 700}, {17, 12}, {27, -250}, {18, 10}};
    EXPECT_TRUE(PackageImpl::check_value(measures, 0, 0, 0));
    EXPECT_FALSE(PackageImpl::check_value(measures, 0, 0, 1));
    EXPECT_TRUE(PackageImpl::check_value(measures, 28, 17, 712));
    EXPECT_TRUE(PackageImpl::check_value(measures, 27, -18, -260));
    EXPECT_FALSE(PackageImpl::check_value(measures, 29, 0, 0));
    EXPECT_TRUE(PackageImpl::check_value(measures, 28, 5, 700)) << "a missing second code adds nothing";
}

TEST(MasterRecord, CopiesShareGuidelinesButNotZones)
{
    PackageMaster a(QStringLiteral("A"));
    ovGuideLine g(QPointF(0, 10), QPointF(1, 10), 0x2000, static_cast<SnapObjectsStyle>(259));
    a.guidelines << g;
    ovZone z;
    z.position = 5;
    a.ttZonesT << z;
    PackageMaster b = a;
    // The temporary handle refers to the same guideline object that a holds, so moving it through
    // b moves it for a too. Zones are plain values, and changing b's leaves a's at 5.
    ovGuideLine(b.guidelines[0]).setCenterPoint(QPointF(0, 20), true, false);
    EXPECT_DOUBLE_EQ(ovGuideLine(a.guidelines[0]).centerPoint().y(), 20);
    b.ttZonesT[0].position = 9;
    EXPECT_DOUBLE_EQ(a.ttZonesT[0].position, 5);

    a.kerning.setKerningValue(std::string("A"), std::string("V"), -40, false);
    // clear(false) leaves both the kerning and the shared guideline alive. It runs on a first,
    // while b still holds the guideline; clear(true) on b then releases the object itself, and
    // even the separate handle g sees it as gone.
    a.clear(false);
    EXPECT_FALSE(a.kerning.empty()) << "clearing keeps the kerning";
    EXPECT_TRUE(g.isLive());
    b.clear(true);
    EXPECT_FALSE(g.isLive()) << "released for every holder";
}

} // namespace
