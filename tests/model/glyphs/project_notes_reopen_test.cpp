// Notes of glyphs and layers through both project forms: a note ending in line feeds or blanks
// (the notes the font-data reader writes for variation sequences end so) comes back without them,
// and the first save of a font already writes it so, so that a save after a reopen gives the same
// file.
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include "tessaron/core/Font.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>
#include <iterator>

using namespace projecttest;

namespace {

// A CFF font whose cmap has variation sequences: a default one, one glyph reached by two
// sequences (a note of two lines) and one above U+FFFF. It has a feature, as a font without any
// is given a feature text when it is reopened.
const char* const kMakeFont = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
order = ['.notdef', 'uni4E00', 'uni4E01', 'u20000', 'alt', 'alt2']
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x4E00: 'uni4E00', 0x4E01: 'uni4E01', 0x20000: 'u20000'},
                     uvs=[(0x4E00, 0xFE00, None), (0x4E00, 0xE0101, 'alt'), (0x4E01, 0xE0101, 'alt'),
                          (0x20000, 0xE0100, 'alt2')])
def box(i):
    p = T2CharStringPen(1000, None)
    p.moveTo((50, 0)); p.lineTo((50, 700 - 10 * i)); p.lineTo((950, 700 - 10 * i)); p.lineTo((950, 0)); p.closePath()
    return p.getCharString()
fb.setupCFF('Sequences-Regular', {'FullName': 'Sequences Regular'}, {n: box(i) for i, n in enumerate(order)}, {})
fb.setupHorizontalMetrics({n: (1000, 50) for n in order})
fb.setupHorizontalHeader(ascent=880, descent=-120)
fb.setupNameTable({'familyName': 'Sequences', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, 'feature salt { sub uni4E00 by alt; } salt;')
fb.save(sys.argv[1])
)PY";

// The variation sequences of each font as fontTools reads them, one JSON line per font.
const char* const kReadSequences = R"PY(
import json, sys
from fontTools.ttLib import TTFont
for path in sys.argv[1:]:
    sub = TTFont(path)['cmap'].getcmap(0, 5)
    seqs = sorted([sel, cp, name or ''] for sel, pairs in (sub.uvsDict if sub else {}).items() for cp, name in pairs)
    print(json.dumps(seqs))
)PY";

// The note of the glyph's own record and of its active layer.
std::string glyphNote(const ovGlyph& g) { return g.d() ? g.d()->note.toStdString() : "<no glyph>"; }
std::string layerNote(const ovGlyph& g)
{
    const ovLayer l = g.activeLayer();
    return l.d() ? l.d()->note.toStdString() : "<no layer>";
}

class NotesReopen : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }

    // The font above, made in `dir`.
    static QString makeFont(const QString& dir)
    {
        const QString path = dir + "/sequences.otf";
        QByteArray out;
        if (runPython({QStringLiteral("-c"), QString::fromUtf8(kMakeFont), path}, &out) != 0) {
            ADD_FAILURE() << out.toStdString();
            return QString();
        }
        return path;
    }

    // Saves the font, reopens it and saves it again; the two files are the same (for the JSON
    // form, the same value). The reopened font is handed to `check` before it is released.
    void saveReopenSave(const ovPackage& font, const QString& base, bool json,
                        const std::function<void(const ovPackage&)>& check)
    {
        const auto format = json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary;
        const QString suffix = json ? QStringLiteral(".ykj") : QStringLiteral(".ykc");
        const QString first = base + ".first" + suffix, second = base + ".second" + suffix;
        QString why;
        ASSERT_TRUE(save(font, first, format, nullptr, &why)) << why.toStdString();
        ovPackage back = open(first, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        check(back);
        ASSERT_TRUE(save(back, second, format, nullptr, &why)) << why.toStdString();
        back.release();
        const QByteArray a = readAll(first), b = readAll(second);
        ASSERT_FALSE(a.isEmpty());
        if (json) {
            const QByteArray ca = canonicalJson(a);
            ASSERT_FALSE(ca.isEmpty());
            EXPECT_TRUE(ca == canonicalJson(b)) << "sizes " << a.size() << " and " << b.size();
        } else {
            EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
        }
    }
};

TEST_F(NotesReopen, VariationSequenceNotes)
{
    const QString dir = freshDir("notes_sequences");
    const QString source = makeFont(dir);
    ASSERT_FALSE(source.isEmpty());
    QByteArray out;
    OpenedFont f;
    ASSERT_TRUE(openFont(source.toUtf8().constData(), f));
    const struct {
        const char* glyph;
        const char* read;   // as the font-data reader leaves it
        const char* stored; // as a project file keeps it
    } notes[] = {
        {"uni4E00", "4E00 : 01 d\n", "4E00 : 01 d"},
        {"alt", "4E00 : 18\n4E01 : 18\n", "4E00 : 18\n4E01 : 18"},
        {"alt2", "020000 : 17\n", "020000 : 17"},
    };
    for (const auto& n : notes) {
        const ovGlyph g = f.handle.findName(QString::fromLatin1(n.glyph), false);
        ASSERT_TRUE(g.isLive()) << n.glyph;
        EXPECT_EQ(g.note().toStdString(), n.read) << "the fixture shows nothing";
    }
    ASSERT_EQ(runPython({QStringLiteral("-c"), QString::fromUtf8(kReadSequences), source}, &out), 0);
    const QByteArray want = out.trimmed();
    ASSERT_TRUE(want.contains("\"alt2\"")) << want.toStdString();
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString base = dir + (json ? "/json" : "/binary");
        saveReopenSave(f.handle, base, json, [&](const ovPackage& back) {
            for (const auto& n : notes)
                EXPECT_EQ(back.findName(QString::fromLatin1(n.glyph), false).note().toStdString(), n.stored);
            // The sequences themselves come back.
            back.prepareTessaronData(false);
            PackageImpl* impl = packageImplOf(back);
            ASSERT_TRUE(impl && impl->package);
            const QString again = generate(impl->package, base + ".ttf");
            ASSERT_FALSE(again.isEmpty());
            QByteArray got;
            ASSERT_EQ(runPython({QStringLiteral("-c"), QString::fromUtf8(kReadSequences), again}, &got), 0);
            EXPECT_EQ(got.trimmed().toStdString(), want.toStdString());
        });
    }
}

// Notes as a user leaves them, on the glyph and its layer: only the blanks and line ends at the
// end go; those inside and in front stay.
TEST_F(NotesReopen, TypedNotesLoseOnlyTheirTrailingBlanks)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Check the stem\n", "Check the stem"},
        {"two\nlines \t\r\n", "two\nlines"},
        {"  inner  and leading\n\n", "  inner  and leading"},
        {" \n\t", ""},
        {"caf\xc3\xa9 \n", "caf\xc3\xa9"},
    };
    const QString dir = freshDir("notes_typed");
    const QString source = makeFont(dir);
    ASSERT_FALSE(source.isEmpty());
    OpenedFont f;
    ASSERT_TRUE(openFont(source.toUtf8().constData(), f));
    ASSERT_GE(f.package->font->glyphs.size(), std::size(cases) + 1);
    QStringList names;
    auto it = std::next(f.package->font->glyphs.begin());
    for (const auto& c : cases) {
        ovGlyph g(*it++, f.package.get());
        ASSERT_TRUE(g.isLive());
        g.setNote(QString::fromUtf8(c.typed));
        ASSERT_EQ(glyphNote(g), c.typed);
        ASSERT_EQ(layerNote(g), c.typed);
        names << g.name();
    }
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        saveReopenSave(f.handle, dir + (json ? "/json" : "/binary"), json, [&](const ovPackage& back) {
            for (int i = 0; i < names.size(); ++i) {
                const ovGlyph g = back.findName(names[i], false);
                ASSERT_TRUE(g.isLive()) << names[i].toStdString();
                EXPECT_EQ(glyphNote(g), cases[i].stored) << names[i].toStdString();
                EXPECT_EQ(layerNote(g), cases[i].stored) << names[i].toStdString();
            }
        });
    }
}

} // namespace
