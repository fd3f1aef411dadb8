// Undoable edits that are hard to reverse step by step: font-wide reference detection, the
// decomposition of a glyph's components and the disconnection of its stems. They keep snapshots of the objects before and after and
// restore one or the other.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/object/ovcommand.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"

#include <map>

// A snapshot with the object it belongs to, kept alive so that a restore never reaches a
// destroyed object.
struct HeldSnapshot {
    ovObject object;
    HistoryStateInfo state{true};
};
using SnapshotMap = std::map<unsigned long long, HeldSnapshot>;

// A snapshot in a storage of its own, and its restore for objects with history.
void takeSnapshot(const ovObject& object, HistoryStateInfo& state);
void restoreSnapshot(const ovObject& object, HistoryStateInfo& state);

class commStorageFontDecompositeImpl : public CommandImpl {
public:
    commStorageFontDecompositeImpl(const ovPackage& font, bool apply);
    void redo() override;
    void undo() override;

    // Snapshots of the layers and contour elements of every glyph the application has opened.
    class DataAccumulator : public Visitor {
    public:
        explicit DataAccumulator(SnapshotMap& map) : Visitor(1), map(map) {}
        void visit(ovObject* object) override;
        SnapshotMap& map;
    };
    // The walk over the font's opened glyphs, in font order.
    void collect(SnapshotMap& into) const;

    SnapshotMap before;
    SnapshotMap after;
    ovPackage font;
    bool captured = false;
};

class commGlyphsDecompositeImpl : public CommandImpl {
public:
    commGlyphsDecompositeImpl(const ovPackage& font, const ovGlyph& glyph);
    void redo() override;
    void undo() override;

    ovPackage font;
    ovGlyph glyph;
    bool success = false;
    bool done = false;
    HistoryStateInfo before{true};
    HistoryStateInfo after{true};
};

// Stems disconnected in the glyph's active and master layers.
class commDecompositeImpl : public CommandImpl {
public:
    commDecompositeImpl(const ovPackage& font, const ovGlyph& glyph) : font(font), glyph(glyph) {}
    void redo() override;
    void undo() override;

    ovPackage font;
    ovGlyph glyph;
    HistoryStateInfo before{true};
    HistoryStateInfo after{true};
    bool done = false;
};

class commStorageFontDecomposite : public ovCommand {
public:
    commStorageFontDecomposite(const ovPackage& font, bool apply);
};

class commGlyphsDecomposite : public ovCommand {
public:
    commGlyphsDecomposite(const ovPackage& font, const ovGlyph& glyph);
    bool isSuccess() const;
};

class commDecomposite : public ovCommand {
public:
    commDecomposite(const ovPackage& font, const ovGlyph& glyph);
};
