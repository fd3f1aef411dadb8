// The font-wide hinting block, a master's zone and stem lists in current and older forms, and the
// zone guidelines that stand for PostScript zones.
#include "model/package_blocks_helpers.h"

#include "model/shapes/ovguideline.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

using namespace blocktest;

namespace {

// Reads one whole hinting entry: the tag has to be 100, then readHinting takes the entries inside.
// When it refuses one, the dictionary stays open and false goes back through readBinary, so the
// reader must not be used for anything after that.
bool readHintingBlock(PackageImpl* impl, BlockReader& r)
{
    int tag = 0;
    if (!r.readTag(tag) || tag != 100 || !r.dictOpen())
        return false;
    const bool ok = impl->readHinting(r);
    if (ok)
        r.dictClose();
    return ok;
}

TEST(HintingBlock, DefaultsWriteAnEmptyDictionary)
{
    Font font;
    // writeHinting opens and closes dictionary 100 itself, unlike the features writer, so the
    // lambda adds nothing around it.
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writeHinting(w); });
    // Tag 100 and a dictionary holding nothing.
    const QByteArray empty = writeBinary([&](BlockWriter& w) {
        w.dictCreate(100);
        w.dictClose();
    });
    EXPECT_EQ(bin.toHex(), empty.toHex());
}

TEST(HintingBlock, ValuesRoundTripAndResetWhatIsLeftOut)
{
    Font font;
    // h refers to the font's live record, so the reads below into the same font show up in it
    // without fetching it again.
    ts::FontHinting& h = font.handle.tsPackage()->font->hinting;
    h.cvt = {1, 2, 3};
    h.prep = {'\x7f'};
    h.blueShift = 3;
    h.blueScale = 0.0625;
    h.forceBold = true;
    h.dropoutPPM = 100;
    h.extra1 = 12;
    h.maxp.maxStorage = 40;
    h.maxp.maxStackElements = 512;
    ts::VdmxRecord v;
    v.yPelHeight = 12;
    v.yMax = 900;
    v.yMin = -250;
    h.vdmx = {v};
    // 65535 is the largest unsigned short; passing through a signed 16-bit value would bring it
    // back as -1.
    h.hdmx = {7, 65535};
    ts::GaspRecord g;
    g.DOGRAY = true;
    g.SYMMETRIC_SMOOTHING = true;
    g.rangeMaxPPEM = 20;
    h.gasp = {g};

    // Both forms are written before the loop, because the loop wipes the record they are made
    // from.
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writeHinting(w); });
    const QByteArray json = writeJson([&](BlockWriter& w) { font.impl->writeHinting(w); });
    expectWellFormedJson(json);
    EXPECT_TRUE(json.contains("\"gasp\"")) << json.toStdString();

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        // The record is emptied so that values left from writing, or from the binary pass, cannot
        // satisfy the checks. blueShift is set to 1, which is neither the written 3 nor the
        // default 7, so a read that skipped it would be noticed.
        h = ts::FontHinting();
        h.blueShift = 1;
        const auto body = [&](BlockReader& r) { return readHintingBlock(font.impl, r); };
        ASSERT_TRUE(binary ? readBinary(bin, body) : readJson(json, body));
        EXPECT_EQ(h.cvt, (std::vector<char>{1, 2, 3}));
        EXPECT_EQ(h.prep, (std::vector<char>{'\x7f'}));
        EXPECT_TRUE(h.fpgm.empty());
        EXPECT_EQ(h.blueShift, 3u);
        EXPECT_NEAR(h.blueScale, 0.0625, 1e-7);
        EXPECT_TRUE(h.forceBold);
        EXPECT_EQ(h.dropoutPPM, 100u);
        EXPECT_EQ(h.extra1, 12);
        EXPECT_EQ(h.maxp.maxStorage, 40);
        EXPECT_EQ(h.maxp.maxStackElements, 512);
        ASSERT_EQ(h.vdmx.size(), 1u);
        EXPECT_EQ(h.vdmx[0].yMin, -250);
        EXPECT_EQ(h.hdmx, (std::vector<unsigned short>{7, 65535}));
        ASSERT_EQ(h.gasp.size(), 1u);
        // In the gasp table DOGRAY has the value 2 and SYMMETRIC_SMOOTHING 8, so the two flags set
        // above combine to 10.
        EXPECT_EQ(h.gasp[0].rangeGaspBehavior(), 10);
        EXPECT_EQ(h.gasp[0].rangeMaxPPEM, 20);
    }

    // A block without blueShift gives the default back.
    h.blueShift = 3;
    // The one entry here, -276, fills zonePPM. blueShift was just set to 3 and comes back as 7, so
    // readHinting does not merge a block into the old values: a missing entry means the default.
    const QByteArray bare = writeBinary([&](BlockWriter& w) {
        w.dictCreate(100);
        w.appendValueNoDefault(-276, 40u);
        w.dictClose();
    });
    ASSERT_TRUE(readBinary(bare, [&](BlockReader& r) { return readHintingBlock(font.impl, r); }));
    EXPECT_EQ(h.blueShift, 7u);
    EXPECT_EQ(h.zonePPM, 40u);
}

TEST(HintingBlock, OlderTagsAndRefusedTags)
{
    Font font;
    ts::FontHinting& h = font.handle.tsPackage()->font->hinting;
    // Three older tags still land in today's fields: -26 in blueScale, -25 in blueShift, and the
    // raw bytes under -16 in fpgm, where the two bytes 1 and 2 become two elements.
    const QByteArray old = writeBinary([&](BlockWriter& w) {
        w.dictCreate(100);
        w.appendValueNoDefault(-26, 0.04);
        w.appendValueNoDefault(-25, 9u);
        w.appendRawData(-16, "\x01\x02", 2);
        w.dictClose();
    });
    ASSERT_TRUE(readBinary(old, [&](BlockReader& r) { return readHintingBlock(font.impl, r); }));
    EXPECT_NEAR(h.blueScale, 0.04, 1e-7);
    EXPECT_EQ(h.blueShift, 9u);
    EXPECT_EQ(h.fpgm, (std::vector<char>{1, 2}));

    // Each refused tag gets a block of its own, so that one refusal cannot hide another tag being
    // accepted. One such entry makes the whole read fail.
    for (int refused : {-19, -18, -21, -288}) {
        const QByteArray bad = writeBinary([&](BlockWriter& w) {
            w.dictCreate(100);
            w.appendValueNoDefault(refused, 1);
            w.dictClose();
        });
        EXPECT_FALSE(readBinary(bad, [&](BlockReader& r) { return readHintingBlock(font.impl, r); })) << refused;
    }
}

TEST(HintingBlock, OlderZonesStemsArrayEmptiesTheCurrentMasterFirst)
{
    Font font;
    PackageMaster& m = font.impl->currentMaster();
    // The same zone goes into a top list and a bottom list of different kinds, and a stem into a
    // third list, so the test sees that emptying reaches beyond one list.
    ovZone z;
    z.position = 3;
    m.ttZonesT = {z};
    m.familyZonesB = {z};
    ovStem s;
    s.width = 4;
    m.ttStemsV = {s};
    // An empty array writes nothing at all in the binary form, so build the entry by hand.
    const QByteArray withArray = writeBinary([&](BlockWriter& w) {
        // Entry 1003 sits inside the hinting dictionary, and the 0 stands for an array without
        // elements. Reading it adds nothing, so what the checks see is the emptying done
        // beforehand.
        w.dictCreate(100);
        w.dictCreate(1003);
        w.appendInt(0);
        w.dictClose();
        w.dictClose();
    });
    ASSERT_TRUE(readBinary(withArray, [&](BlockReader& r) { return readHintingBlock(font.impl, r); }));
    // The current master is fetched again, so the checks do not depend on m still naming the right
    // object after the read.
    PackageMaster& after = font.impl->currentMaster();
    EXPECT_TRUE(after.ttZonesT.isEmpty());
    EXPECT_TRUE(after.familyZonesB.isEmpty());
    EXPECT_TRUE(after.ttStemsV.isEmpty());

    // Older paired zone entry inside the hinting block, then a refused zone tag.
    QList<ovZone> top{z}, bottom;
    // Tag 101 carries the top list alone; its zone at position 3 has to arrive in the current
    // master's fontZonesT.
    const QByteArray paired = writeBinary([&](BlockWriter& w) {
        w.dictCreate(100);
        writeZones(101, top, w);
        w.dictClose();
    });
    ASSERT_TRUE(readBinary(paired, [&](BlockReader& r) { return readHintingBlock(font.impl, r); }));
    ASSERT_EQ(font.impl->currentMaster().fontZonesT.size(), 1);
    EXPECT_DOUBLE_EQ(font.impl->currentMaster().fontZonesT[0].position, 3);
    QByteArray none;
    StorageInfo storage(2);
    BlockReaderYKC r(&none, &storage);
    EXPECT_FALSE(font.impl->acceptZonesStemsTag(109, r)) << "family zones have no older single entry";
}

TEST(HintingBlock, ZoneAndStemListsInBothForms)
{
    Font font;
    // Zone a fills the optional fields, with a negative number in its program, while b sets just
    // position and width, so a full and a sparse entry travel in the same list.
    ovZone a;
    a.position = 700;
    a.width = 12;
    a.name = "caps";
    a.tags = "uc";
    a.program = {{9, 8}, {12, -8}};
    a.zoneAlign = 1;
    a.zoneLink = "x";
    ovZone b;
    b.position = -10;
    b.width = 10;
    ovStem s;
    s.width = 88;
    s.name = "H";
    s.program = {{2, 30}};
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        // The two lists are written one after the other without a dictionary around them, so the
        // reader has to take 107 and then 172 in that order.
        const auto body = [&](BlockWriter& w) {
            writeZones(107, {a, b}, w);
            writeStems(172, {s}, w);
        };
        QList<ovZone> t, bt;
        QList<ovStem> h, v;
        const auto read = [&](BlockReader& r) {
            int tag = 0;
            // With true as the last argument the zones go to the first list, t, and bt stays
            // empty. For the stems below, 0 sends them to the second list, v, and leaves h empty.
            if (!r.readTag(tag) || tag != 107 || !font.impl->readZonesData(r, t, bt, true))
                return false;
            return r.readTag(tag) && tag == 172 && font.impl->readStemsData(r, h, v, 0);
        };
        if (binary) {
            ASSERT_TRUE(readBinary(writeBinary(body), read));
        } else {
            const QByteArray json = writeJson(body);
            expectWellFormedJson(json);
            ASSERT_TRUE(readJson(json, read));
        }
        EXPECT_EQ(t, (QList<ovZone>{a, b}));
        // The link is checked by itself, so the test holds whether or not comparing zones looks at
        // it.
        EXPECT_EQ(t[0].zoneLink, QStringLiteral("x"));
        EXPECT_TRUE(bt.isEmpty());
        EXPECT_EQ(v, (QList<ovStem>{s}));
        EXPECT_TRUE(h.isEmpty());
    }
}

TEST(HintingBlock, ZonesBecomeZoneGuidelinesOnce)
{
    Font font;
    PackageMaster m(QStringLiteral("M"));
    // A guideline of the user's own, which is not a zone: converting must leave it first and
    // unchanged, and the way back must not turn it into a zone.
    ovGuideLine user(QPointF(0, 300), QPointF(1, 300), 0x2000, static_cast<SnapObjectsStyle>(259));
    m.guidelines << user;
    ovZone t;
    t.position = 700;
    t.width = 12;
    ovZone b;
    b.position = -10;
    b.width = 10;
    // The call is repeated on purpose. The second one has to recognise the guidelines made by the
    // first, so the count stays at three: the user's line, one top and one bottom zone.
    font.impl->_convert_zones_to_guidelines(m, {t}, {b});
    font.impl->_convert_zones_to_guidelines(m, {t}, {b});
    ASSERT_EQ(m.guidelines.size(), 3);
    EXPECT_EQ(m.guidelines[0], user);
    const ovGuideLine top(m.guidelines[1]), bottom(m.guidelines[2]);
    EXPECT_TRUE(top.isZone());
    EXPECT_EQ(int(top.style()), 259);
    EXPECT_EQ(top.centerPoint(), QPointF(0, 700));
    // A top zone extends upwards from its position, 700 + 12 = 712. A bottom zone extends
    // downwards, -10 - 10 = -20, which is why the bottom check below expects -10 after adding 10.
    EXPECT_DOUBLE_EQ(top.extensionPoint().y() - 700, 12);
    EXPECT_EQ(bottom.centerPoint(), QPointF(0, -10));
    EXPECT_DOUBLE_EQ(bottom.extensionPoint().y() + 10, -10);

    // On the way back the direction sorts the guidelines into top and bottom lists, and the top
    // width is again the positive 12.
    QList<ovZone> backTop, backBottom;
    font.impl->_update_zones_from_guidelines(m, backTop, backBottom);
    ASSERT_EQ(backTop.size(), 1);
    ASSERT_EQ(backBottom.size(), 1);
    EXPECT_DOUBLE_EQ(backTop[0].width, 12);
    EXPECT_DOUBLE_EQ(backBottom[0].position, -10);
}

TEST(HintingBlock, ParametersReadOverTheFontWideRecord)
{
    Font font;
    ovHintingParameters p;
    p.blueFuzz = 0;
    p.maxZones = 2;
    p.blueScale = 0.123456789;
    const QByteArray bin = writeBinary([&](BlockWriter& w) { font.impl->writeHintingParameters(p, w); });
    ovHintingParameters back;
    // The record starts with a value that p never sets. Unlike readHinting, which gives a missing
    // blueShift its default, readHintingParameters has to leave this 1 alone.
    back.stemSnapLimit = 1;
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
        int tag = 0;
        // The dictionary is left open because nothing is read after it.
        return r.readTag(tag) && tag == 114 && r.dictOpen() && PackageImpl::readHintingParameters(r, back);
    }));
    EXPECT_EQ(back.blueFuzz, 0u);
    EXPECT_EQ(back.maxZones, 2u);
    EXPECT_NEAR(back.blueScale, 0.123456789, 1e-6);
    EXPECT_EQ(back.stemSnapLimit, 1u) << "entries left out keep the record's values";
}

} // namespace
