// A small font for the command tests, its state as block bytes, and the undo checks every command
// must pass: redo then undo gives back every byte, and redo after undo gives what the first redo gave.
#pragma once

#include "model/object/historycontrollerimpl.h"
#include "model/object/ovcommand.h"
#include "model/glyph/ovglyph.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace commtest {

// Model types, tags and the object factory, once per run.
void initModel();

ts::KerningObject glyphSide(const char* name);
ts::KerningObject groupSide(const char* name);
ts::KerningObjectPair pair(const ts::KerningObject& left, const ts::KerningObject& right);

// Records what the commands tell the views.
class RecordingNotices : public ovNotices {
public:
    QObject* hubObject() override { return &object; }
    void noticeChangesApplied(const QString&, const ovObject&, bool) override {}
    void noticeChangesAppliedToObjects(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeChangesAppliedForActionPackageGlyphs(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeHistoryChanged() override {}
    void noticeGlyphChanged(unsigned long id) override { log << QStringLiteral("glyph %1").arg(id); }
    void noticeGlyphsChanged(const QSet<unsigned int>&) override {}
    void noticeGlyphUpdated(unsigned int, unsigned int) override {}
    void noticeGlyphsUpdated(unsigned int, const QSet<unsigned int>& ids) override
    {
        log << QStringLiteral("glyphs %1").arg(ids.size());
    }
    void noticeProgressShow(bool) override {}
    void noticeProgressRange(int) override {}
    void noticeProgressValue(int) override {}
    void noticeProgressMessage(const QString&) override {}
    void noticeProcessProgress(int) override {}
    void noticePackageContentUpdated(unsigned int, unsigned int glyph) override
    {
        log << QStringLiteral("content %1").arg(glyph);
    }
    void noticeKerningChanged(unsigned int, const ts::KerningObjectPair* p, double value) override;
    void noticeKerningDeleted(unsigned int, const ts::KerningObjectPair& p) override;
    void noticeKerningPairsChanged(unsigned int, const ts::KerningIDPairs& pairs) override;
    void noticeFontKerningChanged(unsigned int, const QString& master) override
    {
        log << QStringLiteral("font kerning ") + master;
    }
    void noticeKerningGroupUpdated(unsigned int) override { log << QStringLiteral("groups"); }
    void noticeKerningPackageUpdate(unsigned int) override { log << QStringLiteral("package update"); }
    void noticeFeaturesChanged(unsigned int, bool) override { log << QStringLiteral("features"); }
    void noticeTablesChanged(const ovObject&, const QString& tag) override { log << QStringLiteral("tables ") + tag; }
    void noticePackageUpdated(unsigned int, bool) override { log << QStringLiteral("package"); }
    void noticeSnapLinesDeleted(const QList<ovObject>& lines) override
    {
        log << QStringLiteral("snap lines %1").arg(lines.size());
    }

    QObject object;
    QStringList log;
};

// Glyphs A V T o Aacute period, two masters "Regular" and "Bold" whose kerning has a left group
// of A and Aacute with a group pair and a glyph exception, feature code that names A, and a
// history stack, so that commands can also run through the history controller.
class CommandFont {
public:
    CommandFont();
    ~CommandFont();
    CommandFont(const CommandFont&) = delete;
    CommandFont& operator=(const CommandFont&) = delete;

    PackageMaster& master(const char* name);
    ts::Kerning& kerning(const char* name) { return master(name).kerning; }
    ovGlyph glyph(const char* name) const;
    ts::Font* tsFont() const;

    ovPackage font;
    PackageImpl* impl = nullptr;
    RecordingNotices notices;
};

// Every byte of the font's state: the package block (glyphs, masters with their kerning, classes,
// features, tables) with names as text, then each master's kerning and the glyph order.
QByteArray fontBytes(const CommandFont& f);
// The masters' pairs and groups as text, for failure messages.
std::string kerningText(const CommandFont& f);

// redo(); undo() restores every byte; redo(); undo(); redo() equals one redo(). Leaves the command
// undone. Returns the bytes after one redo.
QByteArray expectUndoRestores(const CommandFont& f, const ovCommand& command);

// Commands, each made just before it runs, executed through the history controller against the
// font's kerning container: undone step by step to the first index gives the starting bytes,
// redone gives every intermediate state exactly.
void expectHistoryReplays(CommandFont& f, const QList<std::function<ovCommand()>>& makers);

// Outside checks: a Python oracle's output and exit code, an OpenType file read into a new
// package (null when it does not parse), and a font written out as OpenType after the
// application glyphs wrote themselves back.
QByteArray python(const QStringList& args, int* code);
std::unique_ptr<ts::Package> readFont(const char* path);
bool exportFont(ovPackage& font, ts::Package& package, const QString& file);

} // namespace commtest
