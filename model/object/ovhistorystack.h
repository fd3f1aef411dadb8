// The undo timeline as one canvas or one font sees it: the history indexes at which anything it
// shows has a state, the index it shows, and the moves of everything it shows.
#pragma once

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"

#include <QList>
#include <QSet>

// What the history needs of a canvas; the canvas layer implements it. The glyphs are those placed
// on the canvas plus the ones it uses besides its text.
class HistoryCanvasView {
public:
    virtual ~HistoryCanvasView() = default;
    virtual bool glyphs(QList<ovGlyph>& out) = 0;
    virtual ovGlyph activeGlyph() = 0;
    virtual ovPackage package() = 0;
    // The canvas as an object, which carries its saving mark.
    virtual ovObject canvasObject() = 0;
    virtual ovObject historyStack() = 0;
    // Forgets the glyphs the canvas uses besides its text.
    virtual void clearUsedGlyphs() {}
};

class HistoryStackImpl : public ObjectImpl {
public:
    enum Kind { CanvasStack = 0, PackageStack = 1 };
    HistoryStackImpl(Kind kind, HistoryCanvasView* canvas, const ovPackage& package);
    int type() const override { return 0; }
    void release() override;

    void setIndex(unsigned int index);
    void clearAboveHistory(unsigned int index);
    void update(bool rebuild);

    int kind;
    HistoryCanvasView* canvas;
    ovPackage package;
    unsigned int current = 0;
    QList<unsigned int> indexes;

private:
    QList<ovGlyph> canvasGlyphs();
    void _history_canvas_set_index(unsigned int index);
    void _history_package_set_index(unsigned int index);
    void _history_package_set_index_glyphs(unsigned int index);
    void _history_canvas_clear_above_history(unsigned int index);
    void _history_package_clear_above_history(unsigned int index);
    void _update_package_stack(bool rebuild);
    void _update_canvas_stack(bool rebuild);
    QSet<unsigned int> _get_glyphs_states();
};

class ovHistoryStack : public ovObject {
public:
    ovHistoryStack() = default;
    explicit ovHistoryStack(const ovObject& o) : ovObject(o) {}
    explicit ovHistoryStack(HistoryCanvasView* canvas);
    explicit ovHistoryStack(const ovPackage& package);

    HistoryStackImpl* d() const;
    QList<unsigned int> historyStackStates() const;
    unsigned int historyStackIx() const;
    int kind() const;
    void historyStackSetIndex(unsigned int index) const;
    void historyStackClearAboveHistory(unsigned int index) const;
    void updateStack() const;
    void updateStackIx() const;
    void clearContent() const;
};
