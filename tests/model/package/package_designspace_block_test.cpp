// Axes, axis instances, instances and locations as blocks, the older parameters form, and records
// cut short, which are refused with a reason.
#include "model/package_blocks_helpers.h"

using namespace blocktest;

namespace {

// An axis with many fields filled in, so a field lost in writing or reading shows up in the round
// trip.
ovAxis weightAxis()
{
    ovAxis a(QStringLiteral("Weight"));
    a.tag = "wght";
    a.minimum = 100;
    a.maximum = 900;
    a.defaultValue = 400;
    a.designMinimum = 0;
    a.designMaximum = 1000;
    // The keys are axis values and the results design values: 100 goes to 0 and 900 to 1000, the
    // ends of the design range set above.
    a.setMap({{100, 0}, {900, 1000}}, false);
    // Narrower than the axis, which ends at 900, so the range that comes back cannot be mistaken
    // for the full one.
    a.setPlayRange(100, 700);
    a.hidden = true;
    ovAxisInstance regular;
    // The parentheses mark the name as elided and are not part of it: after reading, the name is
    // "Regular" and the elided flag is set.
    regular.setNameCheckElided("(Regular)");
    regular.value = regular.nameValue = regular.minimum = regular.maximum = 400;
    ovAxisInstance bold;
    bold.name = "Bold";
    bold.value = 700;
    bold.nameValue = 700;
    bold.minimum = 650;
    bold.maximum = 750;
    a.instances = {regular, bold};
    return a;
}

// Reads the tag that names the record and leaves the rest to readAxis. A different tag fails the
// read before the axis is touched.
bool readAxisRecord(PackageImpl* impl, BlockReader& r, ovAxis& out)
{
    int tag = 0;
    return r.readTag(tag) && tag == 214 && impl->readAxis(r, out);
}

bool readInstanceRecord(PackageImpl* impl, BlockReader& r, ovInstance& out)
{
    int tag = 0;
    return r.readTag(tag) && tag == 211 && impl->readInstance(r, out);
}

TEST(DesignspaceBlock, AxesRoundTripInBothForms)
{
    Font font;
    const ovAxis a = weightAxis();
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writeAxis(a, w, true); });
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writeAxis(a, w, true); });
    expectWellFormedJson(json);
    // The JSON form writes both sides of the map as strings, while the play range beside it stays
    // a plain number.
    EXPECT_TRUE(json.contains(R"("axisGraph":{"100":"0","900":"1000"})")) << json.toStdString();
    EXPECT_TRUE(json.contains(R"("playStart":100)")) << json.toStdString();
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        ovAxis back;
        const auto body = [&](BlockReader& r) { return readAxisRecord(font.impl, r, back); };
        ASSERT_TRUE(binary ? readBinary(bin, body) : readJson(json, body));
        EXPECT_EQ(back.name, a.name);
        EXPECT_EQ(back.tag, QStringLiteral("wght"));
        // The short name was never set by hand, so this compares the one the axis got from its
        // name.
        EXPECT_EQ(back.shortName, a.shortName);
        EXPECT_EQ(back.map, a.map);
        EXPECT_TRUE(back.playRangeOn);
        EXPECT_DOUBLE_EQ(back.playStart, 100);
        EXPECT_DOUBLE_EQ(back.playEnd, 700);
        EXPECT_TRUE(back.hidden);
        ASSERT_EQ(back.instances.size(), 2);
        EXPECT_EQ(back.instances[0].name, QStringLiteral("Regular"));
        EXPECT_TRUE(back.instances[0].elided);
        EXPECT_DOUBLE_EQ(back.instances[0].nameValue, 400);
        EXPECT_DOUBLE_EQ(back.instances[1].minimum, 650);
        EXPECT_DOUBLE_EQ(back.instances[1].maximum, 750);
        // Written again in the same form, which also covers the fields not compared one by one
        // above.
        const QByteArray again = binary ? writeBinary([&](BlockWriter& w) { font.impl->writeAxis(back, w, true); })
                                        : writeJson([&](BlockWriter& w) { font.impl->writeAxis(back, w, true); });
        EXPECT_EQ(again, binary ? bin : json);
    }
}

TEST(DesignspaceBlock, AxisRecordRules)
{
    Font font;
    struct Case {
        const char* json;
        const char* shortName;
        const char* tag;
        bool playRange;
    };
    // The rules in turn: a missing short name is made from the name ("Weight" gives "wt"); a given
    // one is put in lower case and a tag cut to four characters ("wghtx" gives "wght"); a start
    // without an end does not switch the play range on; start and end together do.
    const Case cases[] = {
        {R"({"axis":{"name":"Weight"}})", "wt", "", false},
        {R"({"axis":{"name":"Weight","shortName":"WGHT","tag":"wghtx"}})", "wght", "wght", false},
        {R"({"axis":{"name":"Width","playStart":10}})", "wd", "", false},
        {R"({"axis":{"name":"Width","designMaximum":100,"playStart":10,"playEnd":90}})", "wd", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        expectWellFormedJson(c.json);
        ovAxis back;
        ASSERT_TRUE(readJson(c.json, [&](BlockReader& r) { return readAxisRecord(font.impl, r, back); }));
        EXPECT_EQ(back.shortName, QString(c.shortName));
        EXPECT_EQ(back.tag, QString(c.tag));
        EXPECT_EQ(back.playRangeOn, c.playRange);
    }
    // Without a custom range the design range stands in, 0 and 1000 left out.
    ovAxis plain(QStringLiteral("Weight"));
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writeAxis(plain, w, true); });
    EXPECT_FALSE(json.contains("playStart"));
    EXPECT_FALSE(json.contains("playEnd"));
}

TEST(DesignspaceBlock, InstancesAndLocations)
{
    Font font;
    ovInstance i(QStringLiteral("Bold Cond"), QStringLiteral("Bold Condensed"), ovLocation());
    // Inserted with wght first, so the order by name checked further down cannot come from the
    // order of insertion.
    i.location.insert("wght", LocationValue(700));
    i.location.insert("wdth", LocationValue(75));
    i.flags = ovInstance::Bold;
    // A weight of 0 is left out of the JSON, and the reader has to arrive at 0 without it.
    i.weight = 0;
    // Not exportable is the case that must be written out, as the check on the JSON text shows.
    i.exportable = false;
    i.tfn = "Fam";
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writeInstance(w, i, true); });
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writeInstance(w, i, true); });
    expectWellFormedJson(json);
    EXPECT_FALSE(json.contains("\"weight\""));
    EXPECT_TRUE(json.contains("\"exportable\":false")) << json.toStdString();
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        ovInstance back;
        const auto body = [&](BlockReader& r) { return readInstanceRecord(font.impl, r, back); };
        ASSERT_TRUE(binary ? readBinary(bin, body) : readJson(json, body));
        EXPECT_EQ(back.name, i.name);
        EXPECT_EQ(back.tsn, i.tsn);
        EXPECT_EQ(back.tfn, i.tfn);
        EXPECT_EQ(back.flags, ovInstance::Bold);
        EXPECT_DOUBLE_EQ(back.weight, 0);
        EXPECT_FALSE(back.exportable);
        ASSERT_EQ(back.location.size(), 2);
        EXPECT_DOUBLE_EQ(back.location.value("wdth").value, 75);
        // Only one number per axis is written, so reading has to fill the second value from it as
        // well.
        EXPECT_DOUBLE_EQ(back.location.value("wght").secondValue, 700);
    }
    // The binary location lists axes by name: wdth before wght.
    const QByteArray loc = writeBinary([&](BlockWriter& w) { PackageImpl::writeLocation(i.location, w); });
    // Built by hand as pairs, each axis tag under -1101 followed by its value under -1104.
    const QByteArray expected = writeBinary([&](BlockWriter& w) {
        w.dictCreate(117);
        w.appendValueNoDefault(-1101, QStringLiteral("wdth"));
        w.appendValueNoDefault(-1104, 75.0);
        w.appendValueNoDefault(-1101, QStringLiteral("wght"));
        w.appendValueNoDefault(-1104, 700.0);
        w.dictClose();
    });
    // Compared as hex, so a mismatch prints readable text.
    EXPECT_EQ(loc.toHex(), expected.toHex());
    // A location holding another tag fails, and the instance keeps an empty location.
    const QByteArray badLocation = writeBinary([&](BlockWriter& w) {
        w.dictCreate(211);
        w.appendValueNoDefault(-7, QByteArray("X"));
        w.dictCreate(117);
        w.appendValueNoDefault(-7, QByteArray("odd"));
        w.dictClose();
        w.dictClose();
    });
    ovInstance odd;
    // The failure stays inside the location: the instance itself is read, with its name. Only the
    // location is lost, and it ends up empty, not half filled.
    ASSERT_TRUE(readBinary(badLocation, [&](BlockReader& r) { return readInstanceRecord(font.impl, r, odd); }));
    EXPECT_EQ(odd.name, QStringLiteral("X"));
    EXPECT_TRUE(odd.location.isEmpty());
}

TEST(DesignspaceBlock, RecordsCutShortAreRefusedWithAReason)
{
    Font font;
    const ovAxis a = weightAxis();
    ovInstance i(QStringLiteral("Bold"), QStringLiteral("Bold"), ovLocation());
    i.location.insert("wght", LocationValue(700));
    const QByteArray axis = writeBinary([&](BlockWriter& w) { font.impl->writeAxis(a, w, true); });
    const QByteArray instance = writeBinary([&](BlockWriter& w) { font.impl->writeInstance(w, i, true); });
    // Built by hand, with a name, a value and a lower limit, since this record is tested here
    // apart from its axis.
    const QByteArray axisInstance = writeBinary([&](BlockWriter& w) {
        w.dictCreate(210);
        w.appendValueNoDefault(-7, QByteArray("Semibold"));
        w.appendValueNoDefault(-46, 600.0);
        w.appendValueNoDefault(-180, 550.0);
        w.dictClose();
    });
    // Each record carries its own reader, so one loop can cut all three. The readers capture the
    // font by reference and must not outlive this test.
    struct Record {
        const char* name;
        QByteArray bytes;
        std::function<bool(BlockReader&)> read;
    };
    const Record records[] = {
        {"axis", axis, [&](BlockReader& r) { ovAxis out; return readAxisRecord(font.impl, r, out); }},
        {"instance", instance, [&](BlockReader& r) { ovInstance out; return readInstanceRecord(font.impl, r, out); }},
        {"axis instance", axisInstance,
         [&](BlockReader& r) {
             int tag = 0;
             ovAxisInstance out;
             return r.readTag(tag) && font.impl->readAxisInstance(r, out);
         }},
    };
    for (const Record& rec : records) {
        // The whole record has to read first; otherwise every cut could fail for a reason that has
        // nothing to do with its length.
        ASSERT_TRUE(readBinary(rec.bytes, rec.read)) << rec.name;
        // Runs up to one byte short of the full record, so a missing end of the dictionary is
        // covered too.
        for (int cut = 2; cut < rec.bytes.size(); ++cut) {
            QStringList errors;
            const bool ok = readBinary(rec.bytes.left(cut), rec.read, 2, nullptr, &errors);
            EXPECT_FALSE(ok) << rec.name << " cut at " << cut;
            EXPECT_FALSE(errors.isEmpty()) << rec.name << " cut at " << cut << ": the reason is in the error list";
        }
    }
}

TEST(DesignspaceBlock, OlderParameters)
{
    Font font;
    // The older form is one flat dictionary without a record per axis: each name under -7 begins a
    // new axis, and the entries after it belong to that axis until the next name.
    const QByteArray params = writeBinary([&](BlockWriter& w) {
        w.dictCreate(205);
        w.appendValueNoDefault(-7, QByteArray("Weight"));
        // Five characters on purpose. The tag is cut to "wght", as in the JSON form.
        w.appendValueNoDefault(-184, QByteArray("wghtt"));
        w.appendValueNoDefault(-180, 100.0);
        w.appendValueNoDefault(-181, 900.0);
        w.dictCreate(53);
        w.dictCreate(53);
        w.appendValueNoDefault(-264, 1);
        // Each point is one entry of the map, x the axis value and y the design value: (100, 0)
        // and (900, 1000) become 100 to 0 and 900 to 1000.
        w.appendValueNoDefault(-33, QPointF(100, 0));
        w.appendValueNoDefault(-33, QPointF(900, 1000));
        w.dictClose();
        w.dictClose();
        // This second name closes off the first axis. Nothing follows it, so an axis with only a
        // name must be accepted as well.
        w.appendValueNoDefault(-7, QByteArray("Width"));
        w.dictClose();
    });
    QList<ovAxis> axes;
    ASSERT_TRUE(readBinary(params, [&](BlockReader& r) {
        int tag = 0;
        return r.readTag(tag) && tag == 205 && font.impl->readParameters(r, axes);
    }));
    ASSERT_EQ(axes.size(), 2);
    EXPECT_EQ(axes[0].tag, QStringLiteral("wght"));
    EXPECT_DOUBLE_EQ(axes[0].maximum, 900);
    EXPECT_EQ(axes[0].map, (QMap<double, double>{{100, 0}, {900, 1000}}));
    EXPECT_EQ(axes[1].name, QStringLiteral("Width"));

    // A map with no name before it has no axis to belong to. The read is refused, and no axis is
    // made up to hold the map.
    const QByteArray mapFirst = writeBinary([&](BlockWriter& w) {
        w.dictCreate(205);
        w.dictCreate(53);
        w.dictClose();
        w.dictClose();
    });
    QList<ovAxis> none;
    EXPECT_FALSE(readBinary(mapFirst, [&](BlockReader& r) {
        int tag = 0;
        return r.readTag(tag) && font.impl->readParameters(r, none);
    }));
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
