// Canvas handles that the hub's signals carry; declared, empty, until the canvas items are built.
#pragma once

#include "model/object/ovhandles.h"

class ovCanvas : public ovObject {
public:
    ovCanvas() = default;
    explicit ovCanvas(const ovObject& o) : ovObject(o) {}
};

class ovTextBlockItem : public ovObject {
public:
    ovTextBlockItem() = default;
    explicit ovTextBlockItem(const ovObject& o) : ovObject(o) {}
    // The text block the item shows; none until text-block items are built.
    ovTextBlock textBlock() const { return ovTextBlock(); }
};
