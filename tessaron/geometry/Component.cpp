// Component references: streaming and the component element.
#include "tessaron/geometry/Component.h"

#include "tessaron/geometry/Transfer.h"
#include "tessaron/support/Strings.h"

namespace ts {

void Component::send(Transfer& t) const
{
    t.component(name, matrix);
}

void Component::xml(std::ostream& out) const
{
    out << "<component";
    if (!name.empty())
        out << __s("link", name);
    // An identity matrix is left out, so the self-closed form means that the base glyph is placed
    // unchanged; the link is likewise omitted when the name is empty.
    if (matrix.isIdentity()) {
        out << " />" << std::endl;
        return;
    }
    out << ">" << std::endl;
    matrix.xml(out);
    out << "</component>" << std::endl;
}

} // namespace ts
