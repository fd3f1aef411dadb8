// The key table: defaults, setters and their write rules, load and save of every key, the
// corrections load applies, value forms and the keys that keep their odd spellings.
#include "prefs_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

namespace {

using Key = ovPreferenceKey;

// Reads the member through the row's untyped pointer. The cast trusts the type tag, so a row whose
// tag differs from the member's real C++ type would be read as the wrong type. Title and
// integer-list rows fall to the default and give an invalid value, which is why skipGeneric()
// keeps them out.
QVariant memberValue(const Key& k)
{
    switch (k.type) {
    case Key::Bool: return *static_cast<bool*>(k.value);
    case Key::Int: return *static_cast<int*>(k.value);
    case Key::UInt: return *static_cast<unsigned*>(k.value);
    case Key::Double: return *static_cast<double*>(k.value);
    case Key::Color: return *static_cast<QColor*>(k.value);
    case Key::Point: return *static_cast<QPointF*>(k.value);
    case Key::String: return *static_cast<QString*>(k.value);
    case Key::Font: return *static_cast<QFont*>(k.value);
    case Key::StringList: return *static_cast<QStringList*>(k.value);
    default: return QVariant();
    }
}

// A value of the row's type that differs from the member's current one.
QVariant otherValue(const Key& k, const QString& existingFolder)
{
    // The result depends on the member as it is now, so callers keep the value they get. A second
    // call after setting it would return yet another one.
    const QVariant v = memberValue(k);
    switch (k.type) {
    case Key::Bool: return !v.toBool();
    case Key::Int: return v.toInt() + 7;
    // Flipping one bit gives a different value whatever the member holds, with no overflow to
    // think about.
    case Key::UInt: return v.toUInt() ^ 0x1000u;
    // Adding keeps a zoom factor above the minimum of one, below which its setter would change the
    // value: 4/3 becomes about 2.83.
    case Key::Double: return v.toDouble() + 1.5;
    case Key::Color: return QColor(1, 2, 3, 4);
    case Key::Point: return v.toPointF() + QPointF(3.25, -1.5);
    case Key::String: {
        // These keys get a folder that exists, because made-up text would not do for them. The
        // other strings get an ASCII letter and an accented one, so the encoding is tested along
        // with the text.
        const QString key = QLatin1String(k.key);
        if (key == "quickSaveFolder" || key == "export.destination_folder" || key == "general.data_path")
            return existingFolder;
        return v.toString() + QStringLiteral("x\u00e9");
    }
    case Key::Font: return QFont(QStringLiteral("DejaVu Sans"), 13);
    case Key::StringList: return v.toStringList() + QStringList{QStringLiteral("Zz")};
    default: return QVariant();
    }
}

// Stored values as a fresh settings object gives them back, in the member's type.
QVariant decodeStored(const Key& k, const QVariant& raw)
{
    // A settings file gives many values back as text, and colours and fonts are stored as text on
    // purpose, so a direct comparison with the member's type would not work.
    switch (k.type) {
    case Key::Bool: return raw.toBool();
    case Key::Int: return raw.toInt();
    case Key::UInt: return raw.toUInt();
    case Key::Double: return raw.toDouble();
    case Key::Color: return QColor(raw.toString());
    case Key::Point: return raw.toPointF();
    case Key::String: return raw.toString();
    case Key::Font: {
        QFont f;
        f.fromString(raw.toString());
        return f;
    }
    case Key::StringList: return raw.toStringList();
    default: return QVariant();
    }
}

// The counterpart of decodeStored(), used to fill a store by hand. HexArgb keeps the alpha: the
// test colour 1, 2, 3 with alpha 4 becomes "#04010203". Other types go in as they are.
QVariant encodeForStore(const Key& k, const QVariant& v)
{
    if (k.type == Key::Color)
        return v.value<QColor>().name(QColor::HexArgb);
    if (k.type == Key::Font)
        return v.value<QFont>().toString();
    return v;
}

bool skipGeneric(const Key& k)
{
    // The password never reaches the settings store, and the audit test keys are sets: both
    // have tests of their own.
    return k.type == Key::Titles || k.type == Key::IntList || QLatin1String(k.key) == "dsig.password";
}

// The pointers lead into the table itself, so keyTable() has to return the same lasting table and
// not a temporary. The filter is a plain function pointer, so only lambdas without captures can be
// passed.
std::vector<const Key*> rows(bool (*pick)(const Key&))
{
    std::vector<const Key*> out;
    for (const Key& k : ovPreferences::keyTable())
        if (pick(k))
            out.push_back(&k);
    return out;
}

class KeyTable : public PrefsTest {};

} // namespace

// Runs the generator script in its check mode, where exit code 0 means the generated files agree
// with the table. An interpreter that does not start, or runs for over a minute, fails the wait
// first.
TEST(KeyTableGenerated, GeneratedFilesMatchTheTable)
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_PYTHON),
            {QDir(QStringLiteral(ORVANTA_DATA_DIR)).filePath(QStringLiteral("../tools/preference_keys.py")),
             QStringLiteral("check")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

TEST_F(KeyTable, HoldsEveryKeyOnceWithItsSpelling)
{
    QSet<QString> keys;
    int stored = 0;
    for (const Key& k : ovPreferences::keyTable()) {
        const QString key = QLatin1String(k.key);
        // Checked before inserting, as the set would swallow a duplicate silently.
        EXPECT_FALSE(keys.contains(key)) << k.key;
        keys.insert(key);
        if (k.rule != Key::ReadOnly)
            ++stored;
    }
    // Counts the rows that are not read-only. Adding or removing such a key means changing this
    // number.
    EXPECT_EQ(stored, 355);
    // These spellings are the names in users' stores, so correcting one would lose the value saved
    // under it. The trailing spaces of the two masters keys belong to the key, and the trimmed
    // form must not be in the table.
    for (const char* odd : {"editro.text_width", "geteral.beta", "masters.preview_color        ", "masters.bar_thickness        ",
                            "editor.lock_inactive_glyps", "editor.inertion", "hist_story_selection", "quickSaveFolder"})
        EXPECT_TRUE(keys.contains(QLatin1String(odd))) << odd;
    EXPECT_FALSE(keys.contains(QStringLiteral("masters.preview_color")));
}

TEST_F(KeyTable, EmptyStoreGivesTheDefaults)
{
    // Spoil every member, then load from a store that holds nothing.
    QTemporaryDir dir;
    for (const Key* k : rows([](const Key& k) { return !skipGeneric(k) && k.initialised; })) {
        const QVariant other = otherValue(*k, dir.path());
        // Only rows of this rule can be changed without being stored, and the store has to stay
        // empty for this test. Two other members are spoiled directly below.
        if (k->set && k->rule == Key::StoredWhenAsked)
            k->set(other, false);
    }
    ovPreferences::_panelFontSize = 99;
    ovPreferences::_colorGrid = Qt::green;
    ovPreferences::load(QSettings());
    struct Literal {
        const char* key;
        QVariant value;
    };
    // Written out by hand and not taken from the table, so that a wrong default in the table
    // cannot confirm itself.
    const Literal literals[] = {
        {"panel.editor_font_size", 11},
        {"editro.text_width", -2000},
        {"open.restore_windows", true},
        {"tth.hinting_flag", 0x31bu},
        {"variations.match", 0xffffffffu},
        {"editor.metrics_hide", 0x5fu},
        {"zoom.factor_wheel", 4.0 / 3.0},
        {"editor.curvature_opacity", 0.7},
        {"color.grid", QColor(0x3c, 0x3c, 0x78)},
        {"color.instance", QColor(0, 0, 0, 0)},
        {"color.metrics_lines", QColor(0x46, 0x46, 0x3c, 120)},
        {"editor.offset_duplicate", QPointF(100, 50)},
        {"string.preview", QStringLiteral("13 SPHinx of black quartz, judge my vow.")},
        {"string.sticker", QStringLiteral("Let\u2019s not forget about it")},
        {"font.default_encoding", QString()},
        {"masters.preview_color        ", 0},
        {"masters.bar_thickness        ", 3},
        {"import.convert_names", -1},
        {"operations.ocr_languages", QStringLiteral("eng")},
    };
    std::map<std::string, const Key*> byKey;
    for (const Key& k : ovPreferences::keyTable())
        byKey[k.key] = &k;
    for (const Literal& l : literals) {
        // Looking up a missing key with the index operator would insert a null row, which
        // memberValue() would then read through; the assertion stops before that.
        ASSERT_TRUE(byKey.count(l.key)) << l.key;
        EXPECT_EQ(memberValue(*byKey[l.key]), l.value) << l.key;
    }
    EXPECT_EQ(ovPreferences::_texts.size(), 27);
    // The sample texts must equal the kept default set, and the counts and line checks around this
    // line pin down the shape of the long built-in texts without repeating them.
    EXPECT_EQ(ovPreferences::_texts, ovPreferences::_defaultTexts);
    EXPECT_TRUE(ovPreferences::_texts[0].startsWith(QStringLiteral("basic Latin\nabcdefghijklm\n")));
    EXPECT_FALSE(ovPreferences::_texts[17].contains(QLatin1Char('\n')));
    EXPECT_EQ(ovPreferences::_importExcludeTables.size(), 40);
    EXPECT_EQ(ovPreferences::_importExcludeTables[5], QStringLiteral("CFF "));
    EXPECT_EQ(ovPreferences::_tthSamples.count(QLatin1Char('\n')), 19);
    EXPECT_TRUE(ovPreferences::_tthSamples.endsWith(QStringLiteral("1234567890\n")));
    EXPECT_EQ(ovPreferences::_metricsSamples.count(QLatin1Char('\n')), 17);
    EXPECT_EQ(ovPreferences::_stringNewTextBlock.count(QLatin1Char('\n')), 3);
    // The stored description is comma-separated with the family first, so the first section is
    // enough here.
    EXPECT_EQ(QFont(ovPreferences::_fontMonospaced.section(QLatin1Char(','), 0, 0)).family(), QStringLiteral("Menlo"));
    EXPECT_EQ(ovPreferences::_dataPath, ovPreferences::_dataPathDefault);
    EXPECT_TRUE(ovPreferences::_dataPath.endsWith(QStringLiteral("/Orvanta/Orvanta 8")));
    // Loading must announce nothing, even though it has just changed members.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(KeyTable, EverySetterWritesItsKeyAndAnnouncesOnce)
{
    QTemporaryDir dir;
    int tested = 0;
    for (const Key* k : rows([](const Key& k) { return !skipGeneric(k) && k.set != nullptr; })) {
        SCOPED_TRACE(k->key);
        const QString key = QLatin1String(k->key);
        // Taken once, before the setter runs, and reused for the second call, which must see an
        // unchanged value.
        const QVariant value = otherValue(*k, dir.path());
        notices.clear();
        k->set(value, true);
        ASSERT_TRUE(hasStored(key));
        EXPECT_EQ(memberValue(*k), value);
        EXPECT_EQ(decodeStored(*k, stored(key)), value);
        // Compares the whole list, so a second notice or one for another key fails as well.
        EXPECT_EQ(notices, QStringList{key});

        // The same value again: the compared rules write and announce nothing.
        QSettings().remove(key);
        notices.clear();
        k->set(value, true);
        // This rule skips the comparison with the current value, so the setter writes and
        // announces every time.
        if (k->rule == Key::StoredAlways) {
            EXPECT_TRUE(hasStored(key));
            EXPECT_EQ(notices, QStringList{key});
        } else {
            EXPECT_FALSE(hasStored(key));
            EXPECT_TRUE(notices.isEmpty());
        }
        ++tested;
    }
    // Guards against a filter that quietly leaves most rows out, in which case the loop would pass
    // with little tested.
    EXPECT_GT(tested, 340);
}

// Passing false as the second argument changes the member but neither writes the key nor announces
// it. The new value reaches the store only with the next full save.
TEST_F(KeyTable, StoredWhenAskedWithoutSaveOnlyChangesTheMember)
{
    QTemporaryDir dir;
    int tested = 0;
    for (const Key* k : rows([](const Key& k) { return !skipGeneric(k) && k.rule == Key::StoredWhenAsked; })) {
        SCOPED_TRACE(k->key);
        const QVariant value = otherValue(*k, dir.path());
        k->set(value, false);
        EXPECT_EQ(memberValue(*k), value);
        EXPECT_FALSE(hasStored(QLatin1String(k->key)));
        ++tested;
    }
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_GE(tested, 11);
    // The next save writes what was set.
    ovPreferences::save(*std::make_unique<QSettings>());
    // The default is true, so false can only come from the changed member.
    EXPECT_EQ(stored(QStringLiteral("open.restore_windows")).toBool(), false);
}

// Every generic row is written with a value other than its default, including rows that load is
// meant to ignore. After loading, a loaded row must hold the written value and the rest their
// default.
TEST_F(KeyTable, LoadReadsEveryLoadedKeyAndNoOther)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.ini"));
    std::vector<std::pair<const Key*, QVariant>> written;
    {
        // The inner scope destroys the settings object, which writes the file before load() opens
        // it with another one.
        QSettings s(file, QSettings::IniFormat);
        for (const Key* k : rows([](const Key& k) { return !skipGeneric(k); })) {
            const QVariant v = otherValue(*k, dir.path());
            s.setValue(QLatin1String(k->key), encodeForStore(*k, v));
            written.emplace_back(k, v);
        }
    }
    // Puts the members at their defaults, so the values recorded next are what the rows that are
    // not loaded must still show afterwards.
    ovPreferences::init();
    std::vector<QVariant> defaults;
    for (const auto& w : written)
        defaults.push_back(memberValue(*w.first));
    ovPreferences::load(QSettings(file, QSettings::IniFormat));
    for (size_t i = 0; i < written.size(); ++i) {
        const Key& k = *written[i].first;
        SCOPED_TRACE(k.key);
        if (QLatin1String(k.key) == "import.components") {
            EXPECT_TRUE(ovPreferences::_importComponents); // load sets it, whatever is stored
            continue;
        }
        if (k.loaded)
            EXPECT_EQ(memberValue(k), written[i].second);
        else
            EXPECT_EQ(memberValue(k), defaults[i]);
    }
}

// Goes through the whole table without the generic filter, so title and integer-list rows are
// checked for presence too. The password is the one exception and must never appear in the file.
TEST_F(KeyTable, SaveWritesEverySavedKeyAndNoOther)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.ini"));
    {
        // Closed by the scope so that the file is complete before a second object reads it.
        QSettings s(file, QSettings::IniFormat);
        ovPreferences::save(s);
    }
    QSettings s(file, QSettings::IniFormat);
    for (const Key& k : ovPreferences::keyTable()) {
        SCOPED_TRACE(k.key);
        if (QLatin1String(k.key) == "dsig.password") {
            EXPECT_FALSE(s.contains(QLatin1String(k.key)));
            continue;
        }
        EXPECT_EQ(s.contains(QLatin1String(k.key)), k.saved);
    }
    // The record keys go with it; the view option sets go to the default store only.
    EXPECT_TRUE(s.contains(QStringLiteral("tth.draw_image")));
    EXPECT_TRUE(s.contains(QStringLiteral("fea_import.namedCoveragesLengthThreshold")));
    EXPECT_TRUE(s.contains(QStringLiteral("guide.element.opacity")));
    EXPECT_FALSE(s.contains(QStringLiteral("view")));
    EXPECT_TRUE(hasStored(QStringLiteral("view")));
    EXPECT_TRUE(hasStored(QStringLiteral("view.draftmere")));
}

TEST_F(KeyTable, LoadCorrectsTheListedValues)
{
    struct Case {
        const char* key;
        QVariant stored;
        QVariant expected;
    };
    // The autosave rows test both sides of each limit: 5000 is replaced by 300000 while 5001
    // stays, and likewise 10000 and 10001 for fonts. The fonts limit looks at the size and not the
    // sign, since -300000 passes. A zero mask is replaced by a fixed set of flags, and the
    // selection switch takes numbers and text as well as booleans.
    const Case cases[] = {
        {"general.draftmere_autosave_interval", 5000, 300000},
        {"general.draftmere_autosave_interval", 5001, 5001},
        {"general.fonts_autosave_interval", 10000, 300000},
        {"general.fonts_autosave_interval", 10001, 10001},
        {"general.fonts_autosave_interval", -300000, -300000},
        {"editor.dist_node_highlight", 0, 1},
        {"editor.dist_node_highlight", -5, 1},
        {"editor.dist_node_highlight", 1, 1},
        {"tth.ppm", 0, 1},
        {"tth.ppm", 12, 12},
        {"variations.match", 0u, 0x288u},
        {"editor.metrics_hide", 0u, 0x19u},
        {"editor.undo_selection", 5, true},
        {"editor.undo_selection", 0, false},
        {"editor.undo_selection", QStringLiteral("true"), true},
        {"masters.preview_color", 2, 0}, // the trimmed key is not the stored one
    };
    std::map<std::string, const Key*> byKey;
    for (const Key& k : ovPreferences::keyTable())
        byKey[k.key] = &k;
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        const QString file = dir.filePath(QStringLiteral("c.ini"));
        // All cases share one file name, so the previous case's key must be gone before the next
        // is written.
        QFile::remove(file);
        {
            QSettings s(file, QSettings::IniFormat);
            s.setValue(QLatin1String(c.key), c.stored);
        }
        ovPreferences::load(QSettings(file, QSettings::IniFormat));
        // The case stores the trimmed key, but the member belongs to the row with the trailing
        // spaces. It must keep its default 0 and not take the stored 2.
        const std::string key = QLatin1String(c.key) == "masters.preview_color" ? "masters.preview_color        " : c.key;
        EXPECT_EQ(memberValue(*byKey[key]), c.expected);
    }
}

TEST_F(KeyTable, ColoursAndFontsStoreAsText)
{
    // The alpha comes first in the text: 128 is written as the leading 80.
    ovPreferences::setColorGrid(QColor(0x3c, 0x3c, 0x78, 128));
    EXPECT_EQ(stored(QStringLiteral("color.grid")).toString(), QStringLiteral("#803c3c78"));
    // Transparent black is the default of this colour, so the member is moved away first; a setter
    // that compares would otherwise see no change and write nothing.
    ovPreferences::_colorInstance = Qt::red;
    ovPreferences::setColorInstance(QColor(0, 0, 0, 0));
    EXPECT_EQ(stored(QStringLiteral("color.instance")).toString(), QStringLiteral("#00000000"));

    QFont font(QStringLiteral("DejaVu Serif"), 17);
    font.setItalic(true);
    ovPreferences::setFontCaption(font);
    EXPECT_EQ(stored(QStringLiteral("font.caption")).toString(), font.toString());

    struct Case {
        const char* text;
        QColor expected;
    };
    // Short hexadecimal forms and colour names are accepted besides the full form with alpha. Text
    // that is no colour, the empty one included, gives mid grey.
    const Case cases[] = {
        {"#80ff0000", QColor(255, 0, 0, 128)},
        {"#803c3c78", QColor(0x3c, 0x3c, 0x78, 128)},
        {"#0f0", QColor(0, 255, 0)},
        {"navy", QColor(0, 0, 128)},
        {"not a colour", QColor(0x80, 0x80, 0x80)},
        {"", QColor(0x80, 0x80, 0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QSettings().setValue(QStringLiteral("editor.groups_color"), QString::fromLatin1(c.text));
        QSettings().setValue(QStringLiteral("font.caption"), QString());
        // Given a font other than the default, so the check below shows that load() resets the
        // member instead of leaving the old value.
        ovPreferences::_fontCaption = font;
        ovPreferences::load(QSettings());
        EXPECT_EQ(ovPreferences::_groupsColor, c.expected);
        EXPECT_EQ(ovPreferences::_fontCaption, QFont()); // init's default, as the empty text is refused
    }
    QSettings().setValue(QStringLiteral("font.caption"), font.toString());
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_fontCaption, font);
}

// Negative values must come through the setter, the store and a fresh load with both sign and size
// intact, and a text width of 0 must stay 0. The autosave value of -600000 also gets past load's
// correction, as its size is above the limit.
TEST_F(KeyTable, SignedIntegersKeepTheirSettingWhileOff)
{
    struct Case {
        void (*set)(int);
        const char* key;
        int value;
        int* member;
    };
    const Case cases[] = {
        {ovPreferences::setGridPixel, "grid.pixel", -10, &ovPreferences::_gridPixel},
        {ovPreferences::setFontsAutoSaveTimeInterval, "general.fonts_autosave_interval", -600000,
         &ovPreferences::_fontsAutoSaveTimeInterval},
        {ovPreferences::setEditorTextWidth, "editro.text_width", -1800, &ovPreferences::_editorTextWidth},
        {ovPreferences::setEditorTextWidth, "editro.text_width", 0, &ovPreferences::_editorTextWidth},
        {ovPreferences::setImportConvertNames, "import.convert_names", -3, &ovPreferences::_importConvertNames},
        {ovPreferences::setPanelTabs, "panel.editor_tabs", -4, &ovPreferences::_panelTabs},
        {ovPreferences::setEditorSidebarInactive, "editor.sidebar_inactive_time", -120000,
         &ovPreferences::_editorSidebarInactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.set(c.value);
        EXPECT_EQ(stored(QLatin1String(c.key)).toInt(), c.value);
        // Clears the member back to its default, so the value checked next can only have come from
        // the store.
        ovPreferences::init();
        ovPreferences::load(QSettings());
        EXPECT_EQ(*c.member, c.value);
        EXPECT_EQ(std::abs(*c.member), std::abs(c.value));
    }
}

// The value is raised to one before it is compared and stored. Setting 0.5 therefore stores 1.0,
// and setting 0.8 afterwards becomes 1.0 again, equals the member and is neither written nor
// announced.
TEST_F(KeyTable, ZoomFactorsAreAtLeastOne)
{
    ovPreferences::setZoomFactorWheel(0.5);
    EXPECT_EQ(ovPreferences::_zoomFactorWheel, 1.0);
    EXPECT_EQ(stored(QStringLiteral("zoom.factor_wheel")).toDouble(), 1.0);
    notices.clear();
    QSettings().remove(QStringLiteral("zoom.factor_wheel"));
    ovPreferences::setZoomFactorWheel(0.8);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(hasStored(QStringLiteral("zoom.factor_wheel")));
    // A factor above one passes through unchanged.
    ovPreferences::setZoomFactorKeyboard(2.5);
    EXPECT_EQ(ovPreferences::_zoomFactorKeyboard, 2.5);
}

TEST_F(KeyTable, ResourceDefaultsComeFromTheResourcesFolder)
{
    // The resources folder is "Resources" beside the executable's folder.
    QDir up(QCoreApplication::applicationDirPath());
    up.cdUp();
    const QString resources = up.filePath(QStringLiteral("Resources"));
    // The test creates this folder and later deletes it with everything in it, so it must not run
    // where one already exists.
    if (QFileInfo::exists(resources))
        GTEST_SKIP() << "a resources folder is already there";
    ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/data")));
    {
        QFile groups(resources + QStringLiteral("/data/groups.txt"));
        ASSERT_TRUE(groups.open(QIODevice::WriteOnly));
        // The length 8 covers five characters, a newline and the two bytes of the accented letter.
        // A zero byte and more text follow, because the groups text is expected to end at the
        // first zero byte.
        groups.write(QByteArray("a b c\n\xc3\xa9", 8) + QByteArray(1, '\0') + "after the NUL");
        QFile pairs(resources + QStringLiteral("/pairs_list.txt"));
        ASSERT_TRUE(pairs.open(QIODevice::WriteOnly));
        pairs.write("AV\nTo\n");
    }
    ovPreferences::init();
    // Resolved while the folder exists, since canonicalFilePath() returns an empty string for a
    // missing path.
    const QString canonical = QFileInfo(resources).canonicalFilePath();
    EXPECT_EQ(ovPreferences::_groupsContent, QStringLiteral("a b c\n\u00e9"));
    EXPECT_EQ(ovPreferences::_kerningPairs, QStringLiteral("AV\nTo\n"));
    // No such file was created: the name is built from the folder alone, without a check that the
    // file is there.
    EXPECT_EQ(ovPreferences::_fontNamFileName, canonical + QStringLiteral("/standard.nam"));
    EXPECT_EQ(ovPreferences::_fontNamFileNameDefault, ovPreferences::_fontNamFileName);
    QDir(resources).removeRecursively();

    // Without the file the groups text stays as it was.
    ovPreferences::_groupsContent = QStringLiteral("kept");
    ovPreferences::init();
    EXPECT_EQ(ovPreferences::_groupsContent, QStringLiteral("kept"));
    // Unlike the groups text, the pairs become empty when their file is missing.
    EXPECT_EQ(ovPreferences::_kerningPairs, QString());
    // init() does not reset this text when the file is missing, so it is cleared here to keep it
    // out of later tests.
    ovPreferences::_groupsContent.clear();
}
