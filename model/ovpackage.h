// The application font over one font-data package: what the undo history keeps per font (its
// history stack, the records of its steps, the glyphs that have history) and the background save
// that must stop before the history touches the font's objects. The font's masters, kerning,
// features and guidelines come with the font object model; until then their containers are empty.
#pragma once

#include "model/histobjectimpl.h"

#include <QList>
#include <QMap>

#include <set>

namespace ts {
class Package;
} // namespace ts

class ovGlyph;
struct HistoryStorage;

// A background writer of the font. The history asks it to stop and waits a bounded time; it never
// spins the event loop meanwhile, so no other edit can run inside a half-done history step.
class ovQuickSave {
public:
    virtual ~ovQuickSave() = default;
    virtual bool isRunning() const = 0;
    // Sets the flag the writer polls between objects.
    virtual void requestStop() = 0;
    // Joins the writer; false when it still runs after the time.
    virtual bool waitStopped(int milliseconds) = 0;
};

class ovPackage : public ovObject {
public:
    ovPackage() = default;
    explicit ovPackage(const ovObject& o) : ovObject(o) {}
    // The application font of a font-data package, when one was made.
    explicit ovPackage(ts::Package* package);
    // Makes (or finds) the application font of a font-data package; main thread only.
    static ovPackage create(ts::Package* package);

    bool isValid() const;
    unsigned int tsId() const;
    ts::Package* tsPackage() const;

    ovObject historyStack() const;
    void setHistoryStack(const ovObject& stack) const;
    QMap<unsigned int, HistoryStorage>* historyStorages() const;
    std::set<unsigned int>* historyGlyphs() const;
    // The application glyph of the font-data glyph with the identifier, made when missing.
    ovGlyph findTsId(unsigned int id) const;
    // The application glyphs of this font that exist now.
    QList<ovGlyph> applicationGlyphs() const;

    // The undo-tracked containers of the font; empty until the font object model has them.
    ovObject kerningContainer() const { return ovObject(); }
    ovObject featuresContainer() const { return ovObject(); }
    ovObject mastersContainer() const { return ovObject(); }
    ovObject commandsContainer() const { return ovObject(); }
    QList<ovObject> kerningContainers() const { return {}; }
    QList<ovObject> allGuidelines() const { return {}; }
    QList<ovObject> guidelines(bool) const { return {}; }

    bool liveMetrics() const;
    bool liveAutoLayers() const;
    void setLiveMetrics(bool on) const;
    void setLiveAutoLayers(bool on) const;
    bool isClosing() const;
    void setClosing(bool on) const;
    void resetGlyphsSet() const {}
    void clearKerningCache() const {}

    void setQuickSave(ovQuickSave* save) const;
    // True when no background save runs (any more); false when it still runs after 10 seconds,
    // and for an empty handle.
    bool breakQuickSave() const;
};
