// A copy of an object through the binary block form.
#pragma once

#include "model/object/ovobject.h"

// New objects with the same content; content shared inside the source is shared among the copies
// only. An empty handle when the source does not read back as an object of its own type.
ovObject copyThroughBlocks(const ovObject& source);
