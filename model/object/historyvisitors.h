// The walks of the history operations: creating states at an index, looking for a state at an
// index, gathering the state indexes of an object tree and finding the glyphs that show shared content.
#pragma once

#include "model/object/ovobject.h"

#include <QList>
#include <QSet>

// The object types that keep undo history (guideline, element, element data, layer, glyph,
// package) and the masters container that the walks treat like them.
bool isHistoryClass(int type);

class CreateHistoryState : public Visitor {
public:
    CreateHistoryState(unsigned int index, unsigned long long glyphKey) : Visitor(1), index(index), glyphKey(glyphKey) {}
    void visit(ovObject* object) override;

    // The objects that received a state here, and those of the history classes without history.
    QList<ovObject> objects;
    unsigned int index;
    unsigned long long glyphKey;
};

class FindHistoryState : public Visitor {
public:
    explicit FindHistoryState(unsigned int index) : Visitor(1), index(index) {}
    void visit(ovObject* object) override;

    unsigned int index;
    bool found = false;
};

class StatesAccumulator : public Visitor {
public:
    enum HistoryLevel { LevelObject = 0, LevelPackage = 1 };
    StatesAccumulator() : Visitor(1) {}
    void visit(ovObject* object) override;

    QSet<unsigned int> indexes;
    unsigned int highestIndex = 0;
    bool upToCurrent = false;
    bool createMissing = false;
    HistoryLevel level = LevelObject;
};

// Gathers, from element data, every glyph that finally shows that content: through the elements
// that share it and, for content included in other content, up through the including content.
class CollectIntersectedGlyphs : public Visitor {
public:
    explicit CollectIntersectedGlyphs(bool onlyNew = false) : Visitor(1), onlyNew(onlyNew) {}
    void visit(ovObject* object) override;

    QSet<unsigned long long> visitedData;
    QSet<unsigned long long> glyphs;
    // Leaves out glyphs that already keep history states.
    bool onlyNew;
};
