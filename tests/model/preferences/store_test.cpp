// Store mechanics: the generic setters' comparisons, the setters of several values, announced and
// memory-only members, the audit test set, import and export of the whole store and the signing
// password with and without a credential storage.
#include "prefs_fixture.h"

#include "model/storage/plistparser.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <map>

namespace {

// Checks what a preference setter, a load or a save does to three places: the static member, the
// stored key and the list of notices. Tests that start from an existing store write the settings
// directly and then call load, which separates reading from setting. The fake credential storage
// keeps secrets in memory and can refuse them, so the password tests can follow where a secret
// ends up. For the export test, changeSome moves the store off its defaults, snapshot flattens it
// to text and plistForm gives the values a property list can hold.
class FakeCredentials : public ovCredentialStore {
public:
    bool write(const QString& account, const QString& secret) override
    {
        // Counted before the refusal, so this is the number of attempts and not of stored secrets.
        ++writes;
        if (refuse)
            return false;
        secrets[account] = secret;
        return true;
    }
    std::optional<QString> read(const QString& account) override
    {
        const auto it = secrets.find(account);
        // An unknown account gives no value at all, which differs from a stored empty secret.
        if (it == secrets.end())
            return std::nullopt;
        return it->second;
    }
    // erase returns how many entries went, 0 or 1 in a map, so removing an unknown account gives
    // false.
    bool remove(const QString& account) override { return secrets.erase(account) > 0; }

    std::map<QString, QString> secrets;
    bool refuse = false;
    int writes = 0;
};

} // namespace

TEST_F(PrefsTest, UnchangedValuesWriteAndAnnounceNothing)
{
    ovPreferences::setGeneralTabs(ovPreferences::_generalTabs);
    ovPreferences::setEditorNodeSize(ovPreferences::_editorNodeSize);
    ovPreferences::setEditorOffsetPaste(ovPreferences::_editorOffsetPaste);
    // Points count as unchanged within 1e-12, absolutely next to zero and relatively elsewhere.
    ovPreferences::setEditorOffsetPaste(QPointF(0, 1e-13));
    // The difference is about 1e-11, more than 1e-12 as a plain distance, but relative to 100 it
    // is 1e-13 and so counts as unchanged.
    ovPreferences::setEditorOffsetDuplicate(QPointF(100 * (1 + 1e-13), 50));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
    // The same distance of 1e-11 next to zero is measured absolutely, exceeds 1e-12 and is a
    // change.
    ovPreferences::setEditorOffsetPaste(QPointF(0, 1e-11));
    EXPECT_EQ(notices, QStringList{QStringLiteral("editor.offset_paste")});
}

TEST_F(PrefsTest, BetaSwitchIsNotResetByInit)
{
    ovPreferences::setGeneralBeta(true);
    ovPreferences::init();
    EXPECT_TRUE(ovPreferences::_generalBeta);
    // With the key gone, load has neither a stored value nor a reset default to use, so the switch
    // must keep what it has.
    QSettings().clear();
    ovPreferences::load(QSettings()); // no key: the current value is the fallback
    EXPECT_TRUE(ovPreferences::_generalBeta);
    // Since init leaves this switch alone, a test has to put it back itself or the next one in the
    // process starts with it on.
    ovPreferences::setGeneralBeta(false);
}

TEST_F(PrefsTest, NaNIsAChangeEveryTime)
{
    // NaN is unequal even to itself, so a comparison of old and new value finds a change in the
    // second call too.
    ovPreferences::setGridSlant(std::nan(""));
    ovPreferences::setGridSlant(std::nan(""));
    EXPECT_EQ(notices.size(), 2);
    EXPECT_TRUE(std::isnan(ovPreferences::_gridSlant));
}

TEST_F(PrefsTest, StoredAlwaysSettersWriteEveryTime)
{
    ovPreferences::setConvertTrueTypePrecision(2.0);
    ovPreferences::setConvertTrueTypePrecision(2.0);
    // This call leaves neither a notice nor a key, so the list below holds just the two TrueType
    // calls.
    ovPreferences::setConvertPostScriptPrecision(2.0);
    EXPECT_EQ(notices, QStringList({QStringLiteral("convert.tt.precision"), QStringLiteral("convert.tt.precision")}));
    EXPECT_TRUE(hasStored(QStringLiteral("convert.tt.precision")));
    EXPECT_FALSE(hasStored(QStringLiteral("convert.ps.precision")));

    notices.clear();
    // Passes the list already in use; the write and the notice still happen, unlike with the
    // setters that compare first.
    ovPreferences::setTexts(ovPreferences::_texts);
    ovPreferences::setImportExcludeTables({});
    EXPECT_EQ(notices, QStringList({QStringLiteral("glyphwindow.sample_texts"), QStringLiteral("import.exclude_tables")}));
    EXPECT_EQ(stored(QStringLiteral("glyphwindow.sample_texts")).toStringList(), ovPreferences::_defaultTexts);
    // An empty stored list stays empty.
    ovPreferences::setTexts({});
    // The empty list must be told apart from a missing key, which would bring the default texts
    // back.
    ovPreferences::load(QSettings());
    EXPECT_TRUE(ovPreferences::_texts.isEmpty());
    EXPECT_TRUE(ovPreferences::_importExcludeTables.isEmpty());
    // The defaults are a list of their own, so emptying the texts in use does not touch them.
    EXPECT_EQ(ovPreferences::_defaultTexts.size(), 27);
}

TEST_F(PrefsTest, GridDistancesGoTogetherUnderANoticeName)
{
    ovPreferences::setGridDistances(10, 10);
    // Two values change with one notice, whose name is not a key: listeners get grid.distance,
    // while the store has grid.distance_x and grid.distance_y.
    EXPECT_EQ(notices, QStringList{QStringLiteral("grid.distance")});
    EXPECT_TRUE(hasStored(QStringLiteral("grid.distance_x")));
    ovPreferences::setGridDistances(12.5, 7);
    EXPECT_EQ(stored(QStringLiteral("grid.distance_y")).toDouble(), 7.0);
    EXPECT_EQ(ovPreferences::_gridDistanceX, 12.5);
    EXPECT_FALSE(hasStored(QStringLiteral("grid.distance")));
}

TEST_F(PrefsTest, MembersWithoutKeysAnnounceOrStayInMemory)
{
    ovPreferences::setEditorInterpolate(false);
    // The repeated value is announced again, so this setter does not compare with the old one.
    ovPreferences::setEditorInterpolate(false);
    ovPreferences::setEditorInterpolateModifier(true);
    EXPECT_EQ(notices, QStringList({QStringLiteral("editor.interpolate"), QStringLiteral("editor.interpolate"),
                                    QStringLiteral("editor.interpolate_modifier")}));
    notices.clear();
    ovPreferences::setEditorCurveDrag(true);
    ovPreferences::setMeterToolActive(true);
    ovPreferences::setMeterToolDrag(true);
    ovPreferences::setPantographActive(true);
    ovPreferences::setEditorStrongRound(false);
    ovPreferences::setDark(true);
    ovPreferences::setEditorToolsLocalized(false);
    ovPreferences::setSnapFlags(0);
    EXPECT_TRUE(ovPreferences::_editorCurveDrag && ovPreferences::_meterToolActive && ovPreferences::_pantographActive);
    // Still true, although the setter was called with false above.
    EXPECT_TRUE(ovPreferences::_editorToolsLocalized);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
    // init also resets members that have no key, so a tool left active does not carry over into
    // the next test.
    ovPreferences::init();
    EXPECT_FALSE(ovPreferences::_meterToolActive || ovPreferences::_meterToolDrag || ovPreferences::_pantographActive);
    EXPECT_TRUE(ovPreferences::_editorStrongRound);
    // Switched back by hand, as the checks after init do not cover this flag.
    ovPreferences::setDark(false);
}

// The first argument is the requested value and the second says whether to store it. The first
// call writes false and gives the one notice; the second asks for true without storing, so the
// stored false stays and no notice is added.
TEST_F(PrefsTest, StrongRoundRequestIsStoredWhenAskedAndLeavesTheLiveFlag)
{
    ovPreferences::setEditorStrongRound(false);
    ovPreferences::setEditorStrongRoundRequested(false, true);
    EXPECT_EQ(stored(QStringLiteral("editor.strong_round")).toBool(), false);
    EXPECT_FALSE(ovPreferences::_editorStrongRound);
    ovPreferences::setEditorStrongRoundRequested(true, false);
    EXPECT_EQ(stored(QStringLiteral("editor.strong_round")).toBool(), false);
    EXPECT_EQ(notices, QStringList{QStringLiteral("editor.strong_round")});
}

TEST_F(PrefsTest, InterpretLayerNameFromThreeSwitches)
{
    ovPreferences::setVariationsInterpretLayerName(true, false, true);
    // 0x82 is 0x80 plus 0x02: two bits from a call with two of its three switches on.
    EXPECT_EQ(ovPreferences::_variationsInterpretLayerName, 0x82u);
    EXPECT_EQ(stored(QStringLiteral("variations.interpret_layer_name")).toUInt(), 0x82u);
    // This overload takes the finished number and replaces the old one, so 0x82 becomes 0x1 and no
    // bits are merged. With false as the last argument it adds no notice.
    ovPreferences::setVariationsInterpretLayerName(0x1u, false);
    EXPECT_EQ(ovPreferences::_variationsInterpretLayerName, 0x1u);
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(PrefsTest, TemplateFontFollowsTheUserWhenNoneIsRegistered)
{
    // A negative id means that no template font is registered. The rest of the test holds only in
    // that case, so it stops here otherwise.
    ASSERT_LT(ovPreferences::_templateFontId, 0);
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 21);
    ovPreferences::setFontTemplate(font);
    EXPECT_EQ(ovPreferences::_templateFont, font);
    EXPECT_EQ(stored(QStringLiteral("font.template")).toString(), font.toString());
    // Blanks the live font, so that load has to rebuild it from the stored text.
    ovPreferences::_templateFont = QFont();
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_fontTemplate, font);
    EXPECT_EQ(ovPreferences::_templateFont, font);
}

TEST_F(PrefsTest, AuditTestsLoadFromTitlesOrOlderNumbers)
{
    // The order of the test numbers is not part of the contract, so they are sorted before
    // comparing.
    auto sorted = [] {
        QList<int> t = ovPreferences::scrutelTests();
        std::sort(t.begin(), t.end());
        return t;
    };
    EXPECT_EQ(sorted(), QList<int>({14, 24, 26}));

    // The older form of the setting: plain test numbers, read as long as no titles are stored.
    QSettings().setValue(QStringLiteral("scrutel.tests"), QVariantList{1, 5, 28});
    ovPreferences::load(QSettings());
    EXPECT_EQ(sorted(), QList<int>({1, 5, 28}));

    QSettings().setValue(QStringLiteral("scrutel.tests_titles"),
                         QStringList{QStringLiteral("Loop"), QStringLiteral("No such test"), QStringLiteral("Kink in variation")});
    ovPreferences::load(QSettings());
    // The numbers 1, 5 and 28 are still stored as well; the missing 1 shows that they were not
    // merged with the titles.
    EXPECT_EQ(sorted(), QList<int>({5, 28})); // the titles win; the unknown one is dropped

    // Removes the titles too, which would otherwise win over the number stored next.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("scrutel.tests"), 7); // a single number
    ovPreferences::load(QSettings());
    EXPECT_EQ(sorted(), QList<int>({7}));

    // With false as the third argument these calls change the set in memory only, from {7} to {3},
    // and write no titles.
    ovPreferences::setScrutelTest(-1, true, false);
    ovPreferences::setScrutelTest(3, true, false);
    ovPreferences::setScrutelTest(7, false, false);
    EXPECT_EQ(sorted(), QList<int>({3}));
    EXPECT_FALSE(hasStored(QStringLiteral("scrutel.tests_titles")));
    // With -1 and true as the third argument the call stores the current set as it is, here the
    // title of test 3.
    ovPreferences::setScrutelTest(-1, false, true);
    EXPECT_EQ(stored(QStringLiteral("scrutel.tests_titles")).toStringList(), QStringList{QStringLiteral("Weak extremum")});
    EXPECT_TRUE(notices.isEmpty());

    // save writes titles only, and skips a number that has no test.
    ovPreferences::setScrutelTest(99, true, false);
    ovPreferences::save(*std::make_unique<QSettings>());
    EXPECT_EQ(stored(QStringLiteral("scrutel.tests_titles")).toStringList(), QStringList{QStringLiteral("Weak extremum")});
}

TEST_F(PrefsTest, FolderCorrectionsAtTheEndOfLoad)
{
    QTemporaryDir dir;
    QSettings().setValue(QStringLiteral("quickSaveFolder"), dir.path() + QStringLiteral("/gone"));
    QSettings().setValue(QStringLiteral("export.destination_folder"), dir.path() + QStringLiteral("/gone"));
    QSettings().setValue(QStringLiteral("export.destination_mode"), 3);
    ovPreferences::load(QSettings());
    // locate finds only folders that exist, so this depends on the Desktop folder that main
    // creates in the temporary home.
    EXPECT_EQ(ovPreferences::_exportSaveFolder, QStandardPaths::locate(QStandardPaths::DesktopLocation, QString(),
                                                                        QStandardPaths::LocateDirectory));
    EXPECT_EQ(ovPreferences::_exportDestinationFolder, dir.path() + QStringLiteral("/gone"));
    // The missing destination folder keeps its path, but the mode that needs it falls back from 3
    // to 0.
    EXPECT_EQ(ovPreferences::_exportDestinationMode, 0);
    // The fallback is not written back, so the chosen mode returns once the folder exists again,
    // as the second load below shows.
    EXPECT_EQ(stored(QStringLiteral("export.destination_mode")).toInt(), 3);

    QSettings().setValue(QStringLiteral("quickSaveFolder"), dir.path());
    QSettings().setValue(QStringLiteral("export.destination_folder"), dir.path());
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_exportSaveFolder, dir.path());
    EXPECT_EQ(ovPreferences::_exportDestinationMode, 3);
}

// --- Export and import -------------------------------------------------------------------------

namespace {

// A store away from its defaults in a value of every kind.
void changeSome()
{
    ovPreferences::setEditorNodeSize(4);
    ovPreferences::setGeneralBeta(true);
    // The alpha of 4 matters: a format that keeps only red, green and blue would lose it, and
    // snapshot would show the difference.
    ovPreferences::setColorGrid(QColor(1, 2, 3, 4));
    ovPreferences::setEditorOffsetDuplicate(QPointF(7.5, -3));
    // A non-ASCII letter, quotes and markup characters make both file formats prove their
    // escaping.
    ovPreferences::setStringPreview(QStringLiteral("P\u00e4ckchen \"quoted\" <&>"));
    ovPreferences::setFontCaption(QFont(QStringLiteral("DejaVu Serif"), 9));
    ovPreferences::setMastersBarThickness(6);
    ovPreferences::setMatch(0x388u);
    ovPreferences::setGridSlant(-12.25);
    ovPreferences::view.setShow(true, ovPreferencesView::ViewGrid, 0x101);
}

// Turns each entry of the key table into text, so that two states of the store compare by key and
// a failure names the key. The type of an entry decides the cast of its untyped pointer, so it has
// to match the member it points to.
std::map<std::string, std::string> snapshot()
{
    std::map<std::string, std::string> out;
    for (const ovPreferenceKey& k : ovPreferences::keyTable()) {
        QString text;
        switch (k.type) {
        case ovPreferenceKey::Bool: text = QString::number(*static_cast<bool*>(k.value)); break;
        case ovPreferenceKey::Int: text = QString::number(*static_cast<int*>(k.value)); break;
        case ovPreferenceKey::UInt: text = QString::number(*static_cast<unsigned*>(k.value)); break;
        // 17 significant digits tell any two different doubles apart.
        case ovPreferenceKey::Double: text = QString::number(*static_cast<double*>(k.value), 'g', 17); break;
        case ovPreferenceKey::Color: text = static_cast<QColor*>(k.value)->name(QColor::HexArgb); break;
        case ovPreferenceKey::Point: {
            const QPointF p = *static_cast<QPointF*>(k.value);
            // Writes six significant digits at most, which is enough for the 7.5 and -3 used here.
            text = QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
            break;
        }
        case ovPreferenceKey::String: text = *static_cast<QString*>(k.value); break;
        case ovPreferenceKey::Font: text = static_cast<QFont*>(k.value)->toString(); break;
        // A control character as separator keeps a list of a and b apart from a list with the
        // single text a b, which joining with blanks would not.
        case ovPreferenceKey::StringList: text = static_cast<QStringList*>(k.value)->join(QChar(0x1f)); break;
        // An entry of another type still adds its key, with empty text, so it counts in the size
        // but its value is not compared.
        default: break;
        }
        out[k.key] = text.toStdString();
    }
    out["view"] = ovPreferences::view.store().toStdString();
    return out;
}

// A property list keeps only 32-bit integers exactly and has no point type, so an export writes
// other numbers as the settings store's text and a point as its two numbers as text.
QVariantMap plistForm(const QMap<QString, QVariant>& map)
{
    QVariantMap out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QVariant& v = it.value();
        switch (int(v.type())) {
        case QVariant::PointF:
            out.insert(it.key(), QVariantList{QString::number(v.toPointF().x(), 'g', 17),
                                              QString::number(v.toPointF().y(), 'g', 17)});
            break;
        // A real number goes out as text with 17 digits, so it reads back to the same double.
        case QVariant::Double:
            out.insert(it.key(), QString::number(v.toDouble(), 'g', 17));
            break;
        // The text of a switch is true or false, and that of an unsigned number is decimal: 0x388
        // becomes 904.
        case QVariant::UInt:
        case QVariant::Bool:
            out.insert(it.key(), v.toString());
            break;
        default:
            out.insert(it.key(), v);
        }
    }
    return out;
}

// Both maps come from snapshot, which walks the same key table each time, so at() finds each
// wanted key. A failed ASSERT leaves only this function, not the calling test.
void expectSame(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (const auto& w : want)
        EXPECT_EQ(got.at(w.first), w.second) << w.first;
}

} // namespace

TEST_F(PrefsTest, ExportAsIniAndPropertyListImportsToTheSameStore)
{
    FakeCredentials credentials;
    ovPreferences::setCredentialStore(&credentials);
    changeSome();
    ovPreferences::setDsigPassword(QStringLiteral("s3cret"));
    // Taken before anything is written, as the state both imports have to reproduce.
    const auto expected = snapshot();
    const QMap<QString, QVariant> map = ovPreferences::saveDict();
    EXPECT_FALSE(map.contains(QStringLiteral("dsig.password")));
    EXPECT_TRUE(map.contains(QStringLiteral("view")));
    // Keys are compared letter by letter, so this spelling and the trailing blanks of the next key
    // belong to the stored format. Tidying either one would cut the link to values already saved.
    EXPECT_TRUE(map.contains(QStringLiteral("editro.text_width")));
    EXPECT_TRUE(map.contains(QStringLiteral("masters.bar_thickness        ")));

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("export.ini"));
    {
        // The writer has to be gone before the file is read as plain bytes below; its destructor
        // writes the pending values.
        QSettings out(ini, QSettings::IniFormat);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            out.setValue(it.key(), it.value());
    }
    const QString plist = dir.filePath(QStringLiteral("export.plist"));
    {
        QFile f(plist);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PListSerializer::toPList(QVariant(plistForm(map))).toUtf8());
    }
    for (const QString& file : {ini, plist}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Searches the raw bytes, so the password would be found under whatever key it had been
        // written.
        EXPECT_FALSE(f.readAll().contains("s3cret")) << file.toStdString();
    }

    // Python's plistlib reads the property list to the same values.
    QJsonObject wanted;
    const QVariantMap plain = plistForm(map);
    for (auto it = plain.constBegin(); it != plain.constEnd(); ++it)
        wanted.insert(it.key(), QJsonValue::fromVariant(it.value()));
    QByteArray out;
    // The script gets the wanted values as JSON on standard input and the file as its argument. It
    // looks for differing values and for extra keys, then exits with 1 if there are any; its
    // output, with at most five of those keys, becomes the failure message.
    const int rc = runPython(
        {QStringLiteral("-c"),
         QStringLiteral("import json, plistlib, sys\n"
                        "got = plistlib.load(open(sys.argv[1], 'rb'))\n"
                        "want = json.load(sys.stdin)\n"
                        "bad = [k for k in want if got.get(k) != want[k]] + [k for k in got if k not in want]\n"
                        "print(len(got), bad[:5])\n"
                        "sys.exit(1 if bad else 0)\n"),
         plist},
        &out, QJsonDocument(wanted).toJson());
    EXPECT_EQ(rc, 0) << out.toStdString();

    // Importing either file gives the same store and one notice with an empty key.
    for (const QString& file : {ini, plist}) {
        SCOPED_TRACE(file.toStdString());
        // Clears store and members before each file, so that a match cannot come from the state
        // before or from the first import. The beta switch is the exception, since init keeps it.
        QSettings().clear();
        ovPreferences::init();
        QMap<QString, QVariant> imported;
        if (file == ini) {
            // An INI file gives numbers and switches back as text, so the import has to convert by
            // the type of the key and not by that of the value.
            QSettings in(file, QSettings::IniFormat);
            for (const QString& key : in.allKeys())
                imported.insert(key, in.value(key));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            imported = PListParser::parsePList(&f).toMap();
        }
        // Equal counts show that no key was dropped or merged on the way through the file, the one
        // with trailing blanks included.
        EXPECT_EQ(imported.size(), map.size());
        notices.clear();
        ovPreferences::loadDict(imported);
        EXPECT_EQ(notices, QStringList{QString()});
        expectSame(snapshot(), expected);
    }
}

TEST_F(PrefsTest, LoadDictWithAnEmptyMapReloadsTheStore)
{
    ovPreferences::setEditorNodeSize(0);
    // Set directly, past the setter, so member and store disagree; the 0 afterwards can then only
    // come from reading again.
    ovPreferences::_editorNodeSize = 3;
    notices.clear();
    ovPreferences::loadDict({});
    EXPECT_EQ(ovPreferences::_editorNodeSize, 0);
    EXPECT_EQ(notices, QStringList{QString()});
}

// --- Signing password ----------------------------------------------------------------------------

TEST_F(PrefsTest, PasswordGoesToTheCredentialStorageOnly)
{
    FakeCredentials credentials;
    ovPreferences::setCredentialStore(&credentials);
    ovPreferences::setDsigPassword(QStringLiteral("pw1"));
    EXPECT_EQ(credentials.secrets[QStringLiteral("dsig.password")], QStringLiteral("pw1"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("dsig.password")});
    ovPreferences::save(*std::make_unique<QSettings>());
    EXPECT_FALSE(hasStored(QStringLiteral("dsig.password")));
    // init empties the member but not the credential storage, so the load that follows must fetch
    // the password from there.
    ovPreferences::init();
    EXPECT_EQ(ovPreferences::_dsigPassword, QString());
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("pw1"));
    // Paths stay in the plain settings.
    ovPreferences::setDsigPrivateKeyPath(QStringLiteral("/keys/a.pvk"));
    EXPECT_EQ(stored(QStringLiteral("dsig.private_key_path")).toString(), QStringLiteral("/keys/a.pvk"));
}

TEST_F(PrefsTest, OldPlainPasswordMovesOnceTheCredentialStorageTakesIt)
{
    FakeCredentials credentials;
    ovPreferences::setCredentialStore(&credentials);
    // With a refusing storage, load uses the old plain password and leaves its key, which is then
    // the only lasting copy.
    credentials.refuse = true;
    QSettings().setValue(QStringLiteral("dsig.password"), QStringLiteral("old"));
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("old"));
    EXPECT_TRUE(hasStored(QStringLiteral("dsig.password"))); // refused: nothing is lost

    credentials.refuse = false;
    // Now the write succeeds, and only after that may the plain key go.
    ovPreferences::load(QSettings());
    EXPECT_EQ(credentials.secrets[QStringLiteral("dsig.password")], QStringLiteral("old"));
    EXPECT_FALSE(hasStored(QStringLiteral("dsig.password")));
    // Remembers the number of attempts so far; a later load that tried to move the password again
    // would raise it.
    const int writes = credentials.writes;
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("old"));
    EXPECT_EQ(credentials.writes, writes); // found in the credential storage, not moved again
}

TEST_F(PrefsTest, WithoutCredentialStorageThePasswordStaysInMemory)
{
    // The fixture has set the credential storage to null, so the member is the only place for this
    // password.
    ovPreferences::setDsigPassword(QStringLiteral("mem"));
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("mem"));
    EXPECT_FALSE(hasStored(QStringLiteral("dsig.password")));
    const QMap<QString, QVariant> map = ovPreferences::saveDict();
    EXPECT_FALSE(map.contains(QStringLiteral("dsig.password")));

    // An old plain value is used but stays where it is: there is nowhere safe to move it.
    QSettings().setValue(QStringLiteral("dsig.password"), QStringLiteral("plain"));
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("plain"));
    EXPECT_TRUE(hasStored(QStringLiteral("dsig.password")));
    EXPECT_FALSE(ovPreferences::saveDict().contains(QStringLiteral("dsig.password")));

    // An imported file that carries a password never writes it to the settings store.
    QSettings().remove(QStringLiteral("dsig.password"));
    ovPreferences::loadDict({{QStringLiteral("dsig.password"), QStringLiteral("imp")}});
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("imp"));
    EXPECT_FALSE(hasStored(QStringLiteral("dsig.password")));
}

TEST_F(PrefsTest, PlatformStorageWithoutAServiceKeepsThePasswordInMemory)
{
    ovCredentialStore* platform = ovCredentialStore::platform();
    if (!platform)
        GTEST_SKIP() << "built without a credential storage";
    // No session bus to reach: every call fails at once, as on a machine without a keyring.
    QTemporaryDir dir;
    // qgetenv gives a null array for an unset variable and an empty one for an empty value, which
    // lets the end of the test restore either case.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The path lies in a fresh temporary folder without a socket, so a connection fails even where
    // a session bus is running.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toUtf8());
    // The checks from here on are EXPECTs, which carry on after a failure, so the restoring of the
    // variable at the end is still reached.
    EXPECT_FALSE(platform->write(QStringLiteral("dsig.password"), QStringLiteral("x")));
    EXPECT_FALSE(platform->read(QStringLiteral("dsig.password")).has_value());
    ovPreferences::setCredentialStore(platform);
    ovPreferences::setDsigPassword(QStringLiteral("kept"));
    // The refused write does not cost the user the password for this session: the member has it,
    // and no plain key is made as a substitute.
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("kept"));
    EXPECT_FALSE(hasStored(QStringLiteral("dsig.password")));
    QSettings().setValue(QStringLiteral("dsig.password"), QStringLiteral("plain"));
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::_dsigPassword, QStringLiteral("plain"));
    EXPECT_TRUE(hasStored(QStringLiteral("dsig.password"))); // refused, so not moved
    if (saved.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
