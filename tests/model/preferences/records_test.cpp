// Guide, hinting-view and feature-import records: defaults, their keys and the option record copy.
#include "prefs_fixture.h"

#include "tessaron/core/Options.h"

#include <QTemporaryDir>

// Checks three kinds of preference record: their values before any change, what survives a trip
// through the settings, and the copy to and from an option record. The guide and view tests work
// on the live static records of ovPreferences and rely on the fixture's init for the starting
// values. The import test builds its own records and keeps them in its own INI file, so the
// default store plays no part there.
TEST_F(PrefsTest, GuideRecordsHaveTheirDefaultsAndKeys)
{
    // The record is held by pointer, so the checks read the live static one. The key belongs to
    // the opacity, and its middle part need not match the member: guide_shape is stored under
    // element.
    struct Case {
        ovGuidePreferences* guide;
        const char* key;
        QColor pen;
        Qt::PenStyle style;
        QColor color;
        double opacity;
    };
    const Case cases[] = {
        {&ovPreferences::guide_metrics, "guide.metrics.opacity", QColor(0x35, 0x36, 0x27), Qt::DashLine,
         QColor(116, 120, 72), 0.3},
        {&ovPreferences::guide_font, "guide.font.opacity", QColor(0x64, 0, 0xc8), Qt::DashLine, QColor(0x38, 0x11, 0xf0), 0.5},
        {&ovPreferences::guide_glyph, "guide.glyph.opacity", QColor(0xa7, 0, 0), Qt::DashLine, QColor(0xf0, 0x21, 0), 0.5},
        {&ovPreferences::guide_shape, "guide.element.opacity", QColor(0, 0x64, 0xc8), Qt::DashLine,
         QColor(0x26, 0x81, 0xff), 0.8},
        {&ovPreferences::guide_hint, "guide.hint.opacity", QColor(0, 0xac, 0), Qt::DashLine, QColor(0, 0xac, 0), 0.5},
        {&ovPreferences::guide_zone, "guide.zone.opacity", QColor(0x46, 0x5f, 0x7d), Qt::SolidLine, QColor(80, 80, 130), 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.guide->key(), QLatin1String(c.key));
        EXPECT_EQ(c.guide->pen.color(), c.pen);
        EXPECT_EQ(c.guide->pen.style(), c.style);
        EXPECT_EQ(c.guide->pen.widthF(), 1.0);
        EXPECT_EQ(c.guide->pen.capStyle(), Qt::SquareCap);
        EXPECT_EQ(c.guide->pen.joinStyle(), Qt::BevelJoin);
        EXPECT_EQ(c.guide->color, c.color);
        EXPECT_DOUBLE_EQ(c.guide->opacity, c.opacity);
    }
    // Only the opacity is persisted; pen and colour come from init.
    ovPreferences::guide_shape.opacity = 0.25;
    ovPreferences::guide_shape.pen.setColor(Qt::yellow);
    // The dereferenced pointer is an lvalue, which a plain temporary would not be, and its
    // settings object lives until the end of the statement.
    ovPreferences::save(*std::make_unique<QSettings>());
    EXPECT_EQ(stored(QStringLiteral("guide.element.opacity")).toDouble(), 0.25);
    // The load has to undo the yellow pen set above while it brings back the stored 0.25.
    ovPreferences::load(QSettings());
    EXPECT_DOUBLE_EQ(ovPreferences::guide_shape.opacity, 0.25);
    EXPECT_EQ(ovPreferences::guide_shape.pen.color(), QColor(0, 0x64, 0xc8));
    EXPECT_DOUBLE_EQ(ovPreferences::guide_zone.opacity, 0.2); // never stored: the default stays
}

TEST_F(PrefsTest, TthViewStoresItsSevenKeysAtOnce)
{
    ovTthView& v = ovPreferences::tth_view;
    EXPECT_TRUE(v.drawImage && v.drawResult && v.drawDeltaPixels);
    EXPECT_FALSE(v.drawCenters || v.drawGrid || v.drawOff);
    EXPECT_EQ(v.waterfallZoom, 1);
    v.drawGrid = true;
    v.waterfallZoom = 4;
    v.store(); // no settings object: the default store, right away
    QSettings s;
    for (const char* key : {"tth.draw_image", "tth.draw_result", "tth.draw_centers", "tth.draw_grid", "tth.draw_off",
                            "tth.draw_delta_pixels", "tth.waterfall_zoom"})
        EXPECT_TRUE(s.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(s.value(QStringLiteral("tth.draw_grid")).toBool());
    // A separate record, so the values below can come only from the store and not from the live
    // one.
    ovTthView back;
    back.load(s);
    EXPECT_TRUE(back.drawGrid);
    EXPECT_EQ(back.waterfallZoom, 4);
    // Storing the view record goes past the change signal, unlike most setters of single values.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(PrefsTest, FeaturesImportPersistsSixFieldsAndCopiesAllTwelve)
{
    ovFeaturesImport f;
    f.verbose = false;
    f.inlineLookups = false;
    f.simplifySubstitutionRules = true;
    f.noNamedOTClasses = true;
    f.moveOTClassesToPanel = false;
    f.namedCoveragesLengthThreshold = 3;
    f.pass2 = false;
    f.value2 = 9;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.ini"));
    {
        // The block ends the writer, whose destructor writes out what is pending before the file
        // is read.
        QSettings s(file, QSettings::IniFormat);
        f.store(&s);
        // pass2 and value2 were changed as well, yet they add no key.
        EXPECT_EQ(s.allKeys().size(), 6);
    }
    ovFeaturesImport back;
    back.load(QSettings(file, QSettings::IniFormat));
    EXPECT_FALSE(back.verbose);
    EXPECT_FALSE(back.inlineLookups);
    EXPECT_TRUE(back.simplifySubstitutionRules);
    EXPECT_TRUE(back.noNamedOTClasses);
    EXPECT_FALSE(back.moveOTClassesToPanel);
    EXPECT_EQ(back.namedCoveragesLengthThreshold, 3);
    EXPECT_TRUE(back.pass2); // not persisted
    // f holds 9, so a 5 here is the default of a fresh record.
    EXPECT_EQ(back.value2, 5);

    ts::Options::OTExportFeaFile options;
    // Starts at the opposite of the expected result, so the copy has to overwrite it and not just
    // leave it alone.
    options.write_classes = true;
    f.toOptions(&options);
    EXPECT_FALSE(options.write_classes);
    EXPECT_TRUE(options.simplify_substitution_rules);
    EXPECT_FALSE(options.doWriteGDEF);
    EXPECT_EQ(options.value0, 3);
    // The copy to the options carries value2 although the settings do not.
    EXPECT_EQ(options.value2, 9);
    ovFeaturesImport copy;
    copy.fromOptions(&options);
    ts::Options::OTExportFeaFile again;
    copy.toOptions(&again);
    // Going through a second import record and comparing whole option records also covers fields
    // this test does not name.
    EXPECT_TRUE(again == options);
    EXPECT_EQ(copy.pass2, f.pass2);
    EXPECT_EQ(copy.value2, f.value2);
    // Both directions have to accept a null pointer; returning without a crash is all that is
    // asked.
    copy.toOptions(nullptr);
    copy.fromOptions(nullptr);

    // The option record's own defaults are those of the import record.
    ts::Options::OTExportFeaFile defaults;
    // One record is filled from default options and the other is left as constructed, so a default
    // changed on one side only shows up here.
    ovFeaturesImport fresh;
    fresh.fromOptions(&defaults);
    ovFeaturesImport init;
    EXPECT_EQ(fresh.verbose, init.verbose);
    EXPECT_EQ(fresh.namedCoveragesLengthThreshold, init.namedCoveragesLengthThreshold);
    EXPECT_EQ(fresh.value1, init.value1);
}
