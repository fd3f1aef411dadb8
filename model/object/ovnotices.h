// What the object model announces to the change-notification hub and hears from it. The hub
// lives in a higher layer; it implements this interface and installs itself when it is created.
#pragma once

#include "model/object/ovhandles.h"

#include <QList>
#include <QObject>
#include <QString>

#include <map>

namespace ts {
struct KerningObjectPair;
}

class ovNotices {
public:
    virtual ~ovNotices() = default;

    // The installed hub; when none exists yet it is made through the registered maker, so a
    // notice is never dropped together with its history request. Null only when no hub layer
    // was linked in at all. Main thread only.
    static ovNotices* instance();
    static bool hasInstance();
    static void install(ovNotices* hub);
    static void uninstall(ovNotices* hub);
    static void setMaker(ovNotices* (*maker)());

    // The hub's QObject, for listening to its signals ("signalStopClicked()", "breakAutoSave()").
    virtual QObject* hubObject() = 0;

    virtual void noticeChangesApplied(const QString& title, const ovObject& object, bool recursive) = 0;
    virtual void noticeChangesAppliedToObjects(const QString& title, const ovObject& package, const QList<ovObject>& objects) = 0;
    virtual void noticeChangesAppliedForActionPackageGlyphs(const QString& title, const ovObject& package,
                                                      const QList<ovObject>& objects) = 0;
    virtual void noticeHistoryChanged() = 0;
    virtual void noticeGlyphChanged(unsigned long id) = 0;
    virtual void noticeGlyphsChanged(const QSet<unsigned int>& ids) = 0;
    virtual void noticeGlyphUpdated(unsigned int packageId, unsigned int glyphId) = 0;
    virtual void noticeGlyphsUpdated(unsigned int packageId, const QSet<unsigned int>& ids) = 0;
    virtual void noticeProgressShow(bool on) = 0;
    virtual void noticeProgressRange(int range) = 0;
    virtual void noticeProgressValue(int value) = 0;
    virtual void noticeProgressMessage(const QString& message) = 0;
    virtual void noticeProcessProgress(int percent) = 0;
    // The history's announcements; a hub that does not relay them ignores them.
    virtual void noticeWorkspaceHasChanges(bool) {}
    virtual void noticeHistoryIndexChanged(unsigned int) {}
    virtual void noticePropertiesChanged(const ovObject&) {}
    virtual void noticePackageContentUpdated(unsigned int, unsigned int) {}
    virtual void noticeMetricsChanged(const ovObject&) {}
    // A font-wide value changed (a metric guideline moved the master's metric, for one).
    virtual void noticePackageUpdated(unsigned int, bool) {}
    // Kerning of the font of that identifier; a change without a pair is the whole kerning.
    virtual void noticeKerningChanged(unsigned int, const ts::KerningObjectPair*, double) {}
    virtual void noticeKerningDeleted(unsigned int, const ts::KerningObjectPair&) {}
    virtual void noticeKerningPairsChanged(unsigned int, const std::map<ts::KerningObjectPair, double>&) {}
    // A master's kerning was replaced whole.
    virtual void noticeFontKerningChanged(unsigned int, const QString&) {}
    virtual void noticeKerningGroupUpdated(unsigned int) {}
    // The font's kerning groups or classes changed.
    virtual void noticeKerningPackageUpdate(unsigned int) {}
    // The font's feature code changed (binary: its compiled form).
    virtual void noticeFeaturesChanged(unsigned int, bool) {}
    // The font's custom tables changed; an empty tag when the list itself changed.
    virtual void noticeTablesChanged(const ovObject&, const QString&) {}
    // Guidelines left their hosts.
    virtual void noticeSnapLinesDeleted(const QList<ovObject>&) {}
    // Glyphs to redraw before the others; a shape's name changed (a null shape: names in the font);
    // the glyph a font window should show as current.
    virtual void noticePriorityGlyphsUpdated(unsigned int, const QSet<unsigned int>&) {}
    virtual void noticeShapeNameChanged(const ovObject&, const ovObject&) {}
    virtual void noticeSetCurrentGlyph(unsigned int, unsigned int) {}
    // A glyph's layers changed outside the history (its instance layer left).
    virtual void noticeUndoRedo(const ovObject&, const ovObject&) {}
};
