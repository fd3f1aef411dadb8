#include "model/object/ovstate.h"

#include "model/storage/datablock.h"

// Written also at 0: a snapshot must bring back a state that was 0 when it was taken.
void StateImpl::writeDataBlock(BlockWriter& writer) { writer.appendValueNoDefault(-32, value); }

bool StateImpl::readDataBlock(BlockReader& reader)
{
    int tag = 0;
    while (reader.readTag(tag)) {
        if (tag != -32)
            return false;
        reader.readValue(value);
    }
    return true;
}

ovState::ovState(unsigned int value) : ovObject(new StateImpl(value)) {}
ovState::ovState(const ovObject& object) : ovObject(dynamic_cast<StateImpl*>(object.impl()) ? object : ovObject()) {}

unsigned int ovState::value() const
{
    auto* s = static_cast<StateImpl*>(impl());
    return s ? s->value : 0;
}

void ovState::setValue(unsigned int value) const
{
    if (auto* s = static_cast<StateImpl*>(impl()))
        s->value = value;
}
