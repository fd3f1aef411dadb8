// A state object: one unsigned 32-bit value, stored under the tags of detector states.
#pragma once

#include "model/ovobject.h"

class StateImpl : public ObjectImpl {
public:
    explicit StateImpl(unsigned int value) : value(value) {}
    int type() const override { return 6; }
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;

    unsigned int value;
};

class ovState : public ovObject {
public:
    explicit ovState(unsigned int value);
    explicit ovState(const ovObject& object);
    unsigned int value() const;
    void setValue(unsigned int value) const;
};
