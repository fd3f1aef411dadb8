// Moving the objects of one glyph between history indexes. Element data may be shared by the
// elements of several glyphs; its states carry the keys of the glyphs they were recorded for, and
// the walk never carries shared data across a state that belongs to another glyph.
#pragma once

#include "model/object/ovobject.h"

#include <QList>

struct HistoryStateInfo;

class GlyphSetHistoryIx : public Visitor {
public:
    GlyphSetHistoryIx(unsigned long long glyphKey, unsigned int index) : Visitor(1), glyphKey(glyphKey), target(index) {}
    void visit(ovObject* object) override;
    // Rebinds the dependencies of the elements restored by the walk, in visiting order.
    void bindDependencies();

    unsigned long long glyphKey;
    unsigned int target;
    QList<ovObject> visitedElements;

private:
    // A walk made for no glyph (key 0) owns no state.
    bool ownsState(const HistoryStateInfo& state) const;
    bool _restore_history_in_shape(const ovObject& element, unsigned int target);
    bool _restore_history_in_shape_data(const ovObject& data, unsigned int target);
    bool _restore_history_in_glyph(const ovObject& glyph, unsigned int target);
};

// The element data an element shows: the first element data met below it, or an empty handle.
ovObject elementDataOf(const ovObject& element);
