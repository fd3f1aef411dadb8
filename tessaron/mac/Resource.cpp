// The plain resource: a map entry without contents of its own.
#include "tessaron/mac/Resource.h"

namespace mac {

void Resource::init()
{
    fork = nullptr;
    dataOffset = 0;
    length = 0;
    id = 0;
    attributes = 0;
    nameOffset = 0;
}

bool Resource::load(std::istream*)
{
    return true;
}

bool Resource::save(std::ostream*)
{
    return true;
}

void Resource::dump(std::ostream& out)
{
    out << "\nResource: " << type << ", id = " << unsigned(id) << ", name: " << name << ", length = " << length
        << "\n";
}

} // namespace mac
