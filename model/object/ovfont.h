// The object of type "Font".
#pragma once

#include "model/object/ovobject.h"

class FontImpl : public ObjectImpl {
public:
    int type() const override { return 63; }
    bool update() override { return true; }
};

class ovFont : public ovObject {
public:
    // Default construction allocates a new FontImpl, so merely declaring an ovFont makes a font
    // rather than an empty handle.
    ovFont() : ovObject(new FontImpl) {}
    explicit ovFont(const ovObject& o) : ovObject(o) {}
    static ovFont createInstance() { return ovFont(); }
};
