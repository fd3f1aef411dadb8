// Style-level operations: multiple-master reset, the full name, named values, XML dump and streaming.
#include "tessaron/core/Style.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/support/Strings.h"

namespace ts {

// Clears a style's multiple-master data, builds its display name, looks up named values, and
// writes the style out as XML or as a sequence of Transfer calls.
void Style::resetMM()
{
    axes = Axes();
    masterNames.clear();
    masterFlags.clear();
    masterMetrics.clear();
}

std::string Style::getFontName() const
{
    if (!names.ffn.empty())
        return names.ffn;
    // Used when ffn is empty: tfn "Foo" with tsn "Bold" gives "Foo Bold", with "Regular" just
    // "Foo". An empty tfn gives an empty result, whatever tsn holds.
    std::string result = names.tfn;
    if (!result.empty() && !names.tsn.empty() && names.tsn != "Regular")
        result += " " + names.tsn;
    return result;
}

bool Style::findValue(const std::string& key, int& out) const
{
    auto it = values.find(key);
    if (it == values.end())
        return false;
    out = it->second;
    return true;
}

void Style::xml(std::ostream& out) const
{
    out << "<style";
    if (!name.empty())
        out << __s("name", name);
    out << ">\n";
    names.xml(out);
    metrics.xml(out);
    Glyph::xml_dict("values", out, values);
    out << "</style>\n";
    out.flush();
}

bool Style::send(Transfer& t) const
{
    if (!t.style_begin(name))
        return false;
    // A receiver that returns true here has taken the style whole, so its parts are not sent;
    // style_end follows either way.
    if (!t.style_object(*this)) {
        names.send(t);
        metrics.send(t);
        flags.send(t);
        coding.send(t);
        if (!rawData.empty())
            t.font_data(rawData);
    }
    t.style_end();
    return true;
}

} // namespace ts
