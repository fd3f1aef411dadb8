// A state object: one unsigned 32-bit value, stored under the tags of detector states.
#pragma once

#include "model/object/ovobject.h"

class ovDomDocument;
class ovDomElement;
class QDomElement;
class StorageInfo;

class StateImpl : public ObjectImpl {
public:
    explicit StateImpl(unsigned int value) : value(value) {}
    int type() const override { return 6; }
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    // A state has no XML form.
    void writeDataXML(ovDomElement&, ovDomDocument&, StorageInfo*) const {}
    bool readDataXML(const QDomElement&, StorageInfo*) { return false; }

    unsigned int value;
};

class ovState : public ovObject {
public:
    explicit ovState(unsigned int value);
    explicit ovState(const ovObject& object);
    unsigned int value() const;
    void setValue(unsigned int value) const;
};
