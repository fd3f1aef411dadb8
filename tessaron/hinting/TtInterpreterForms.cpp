// XML, property-list and text forms of visual TrueType hinting. Names are escaped, so that any
// name gives a well-formed document that reads back equal.
#include "tessaron/hinting/TtInterpreter.h"

#include "tessaron/support/Strings.h"

#include <cstdlib>
#include <cstring>

namespace ts {

namespace {

// Writes commands, zones and stems as XML, zones and stems as a property list and commands as
// plain text, and turns the attributes of an XML command back into a command object. XML refers to
// nodes, zones and stems by name, and parseCommandXML resolves these against the layer and the
// font's lists, so zones and stems must be loaded before the commands. The text form instead
// writes raw parameter numbers after a short name taken from this table, whose index is the
// command code.
const char* const kTextNames[24] = {"null", "at", "ab",  "slh", "slv", "dlh", "dlv", "ah",
                                    "av",   "pgh", "pgv", "rgh", "rgv", "ih",  "iv",  "pgxy",
                                    "rgh",  "rgv", "rih", "riv", "mdh", "mdv", "dh",  "dv"};

// A negative count becomes zero; cast directly to size_t it would ask for an enormous string.
std::string spaces(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

std::string nodeName(const ttCommand& c, size_t slot) { return slot < c.names.size() ? c.names[slot] : std::string(); }

// Parameter 2 is either an index into the stem list of the command's direction or a negative code.
// Of the codes only -2 is written, as the round attribute.
void stemAttributes(const ttCommand& c, std::ostream& out, ttInterpreter& in)
{
    const int stem = c.param(2);
    const std::string name = ttCommandBasic::nameStem(stem, in.stems(c.isHorizontal()));
    if (!name.empty())
        out << __s("stem", name);
    if (stem == -2)
        out << __s("round", "true");
}

void alignAttribute(int align, std::ostream& out)
{
    // A negative value means no alignment and is expressed by leaving the attribute out.
    if (align >= 0)
        out << __s("align", ttCommandBasic::nameAlign(align));
}

} // namespace

// Completes an element whose opening part the caller has already written, and closes it. The
// attributes chosen for a code have to match those parseCommandXML reads for it, or the command
// would not survive a round trip.
void renderCommandAttributes(const ttCommand& c, std::ostream& out, ttInterpreter& in)
{
    switch (c.code) {
    case 1:
    case 2: {
        out << __s("point", nodeName(c, 0));
        const std::vector<Zone>& zones = in.zones(c.code == 1);
        const int z = c.param(1);
        // An index outside the list writes no zone attribute. Reading that back looks up an empty
        // name and gives -1.
        if (z >= 0 && static_cast<size_t>(z) < zones.size())
            out << __s("zone", zones[static_cast<size_t>(z)].name);
        break;
    }
    case 7:
    case 8:
        out << __s("point", nodeName(c, 0));
        alignAttribute(c.param(1), out);
        break;
    case 3:
    case 4:
        out << __s("point1", nodeName(c, 0)) << __s("point2", nodeName(c, 1));
        stemAttributes(c, out, in);
        alignAttribute(c.param(3), out);
        break;
    case 5:
    case 6:
    case 15:
    case 16:
        out << __s("point1", nodeName(c, 0)) << __s("point2", nodeName(c, 1));
        stemAttributes(c, out, in);
        break;
    case 13:
    case 14:
        // Slot 0 is the point being placed and slots 1 and 2 are its references, the same order in
        // which the parser fills them.
        out << __s("point", nodeName(c, 0)) << __s("point1", nodeName(c, 1)) << __s("point2", nodeName(c, 2));
        alignAttribute(c.param(3), out);
        break;
    // The delta commands, codes 20 to 23, arrive here with their amount and the first and last
    // size they apply to.
    default:
        out << __s("point", nodeName(c, 0)) << __i("delta", c.param(1)) << __i("ppm1", c.param(2))
            << __i("ppm2", c.param(3));
        break;
    }
    out << "/>" << std::endl;
}

void ttInterpreter::renderInstructionsXML(std::ostream& out, int indent)
{
    // A glyph without commands gets no ttProgram element at all, not an empty one.
    if (commands.empty())
        return;
    const std::string I = spaces(indent);
    out << I << "<ttProgram>" << std::endl;
    for (ttCommand* c : commands) {
        // find is used so that a code without a name gives an empty attribute; indexing the map
        // would add an entry to it.
        auto it = ttCommand::code2name.find(c->code);
        out << I << "  <ttc" << __s("code", it == ttCommand::code2name.end() ? std::string() : it->second);
        c->render2XML(out, *this);
    }
    out << I << "</ttProgram>" << std::endl;
}

// Gathers all attributes first, so their order does not matter, and then builds the command. An
// unknown code, an unresolved node or a bad delta range drops the command silently, and the list
// stays as it was.
void ttInterpreter::parseCommandXML(const char** attributes, Layer* layer)
{
    std::string code, point, point1, point2, align, round, stem, zone;
    // An absent number stays 0, and strtol also gives 0 for text that does not begin with one.
    int delta = 0, ppm1 = 0, ppm2 = 0;
    // The array holds names and values in turn and ends with a null. The loop also accepts a null
    // array and stops at a name without a value. Unknown names are skipped, and a repeated one
    // keeps its last value.
    for (const char** a = attributes; a && a[0] && a[1]; a += 2) {
        const char* name = a[0];
        const char* value = a[1];
        if (!std::strcmp(name, "code"))
            code = value;
        else if (!std::strcmp(name, "point"))
            point = value;
        else if (!std::strcmp(name, "point1"))
            point1 = value;
        else if (!std::strcmp(name, "point2"))
            point2 = value;
        else if (!std::strcmp(name, "align"))
            align = value;
        else if (!std::strcmp(name, "round"))
            round = value;
        else if (!std::strcmp(name, "stem"))
            stem = value;
        else if (!std::strcmp(name, "zone"))
            zone = value;
        else if (!std::strcmp(name, "delta"))
            delta = static_cast<int>(std::strtol(value, nullptr, 10));
        else if (!std::strcmp(name, "ppm1"))
            ppm1 = static_cast<int>(std::strtol(value, nullptr, 10));
        else if (!std::strcmp(name, "ppm2"))
            ppm2 = static_cast<int>(std::strtol(value, nullptr, 10));
    }
    auto found = ttCommand::name2code.find(code);
    if (found == ttCommand::name2code.end())
        return;
    ttCommand* c = newCommand(found->second);
    if (!c)
        return;
    const int k = c->code;
    // The order matters, because the position in this list becomes the parameter slot.
    // Interpolations have three nodes, links two and the others one.
    std::vector<std::string> nodes;
    if (k == 13 || k == 14)
        nodes = {point, point1, point2};
    else if ((k >= 3 && k <= 6) || k == 15 || k == 16)
        nodes = {point1, point2};
    else
        nodes = {point};
    c->names = nodes;
    bool ok = true;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Without a layer each lookup gives -1, so the command is refused further down.
        const int index = layer ? layer->nameToIndex(nodes[i]) : -1;
        c->params[i] = index;
        ok = ok && index >= 0;
    }
    // A stem name takes precedence over round. A name that is not in the list gives -1 and does
    // not reject the command, unlike a missing node.
    auto stemSlot = [&](bool h) { return !stem.empty() ? findStem(stem, stems(h)) : ttCommandBasic::codeRound(round); };
    switch (k) {
    case 1: c->params[1] = findZone(zone, topZones); break;
    case 2: c->params[1] = findZone(zone, bottomZones); break;
    case 3:
    case 4:
        // Code 3 is the H link and takes its stem from the vertical stems; code 4 uses the
        // horizontal ones.
        c->params[2] = stemSlot(k == 3);
        c->params[3] = ttCommandBasic::codeAlign(align);
        break;
    case 5:
    case 6:
    case 15:
    case 16: c->params[2] = stemSlot(k == 5 || k == 15); break;
    case 7:
    case 8: c->params[1] = ttCommandBasic::codeAlign(align); break;
    case 13:
    case 14: c->params[3] = ttCommandBasic::codeAlign(align); break;
    // Only the delta commands remain, and their numbers go into slots 1 to 3 in the order in which
    // they are written.
    default:
        c->params[1] = delta;
        c->params[2] = ppm1;
        c->params[3] = ppm2;
        break;
    }
    // The same size bound as the packed form: a delta is expanded size by size when compacted.
    if (c->isDelta() && (ppm1 < 0 || ppm2 < ppm1 || ppm2 > kMaxDeltaPPM))
        ok = false;
    // The command is not in the list yet, so nothing else would free it.
    if (!ok) {
        delete c;
        return;
    }
    // From here on the interpreter owns the command and deletes it.
    commands.push_back(c);
}

// The location comes from the caller, which knows the list the zone is in, and not from the zone's
// own flag. A zone without deltas becomes a single self-closing element.
void ttInterpreter::renderZone(std::ostream& out, int indent, const Zone& z, bool top)
{
    const std::string I = spaces(indent);
    out << I << "  <zone" << __s("location", top ? "top" : "bottom") << " position=\"" << __vv(z.position)
        << "\" width=\"" << __vv(z.width) << "\"" << __s("name", z.name);
    if (z.program.empty()) {
        out << "/>" << std::endl;
        return;
    }
    out << ">" << std::endl;
    // The key is the size and the value the delta. Being a map, the program is written in
    // ascending order of size.
    for (const auto& e : z.program)
        out << I << "    <delta" << __i("ppm", e.first) << __i("value", e.second) << "/>" << std::endl;
    out << I << "  </zone>" << std::endl;
}

void ttInterpreter::renderStem(std::ostream& out, int indent, const Stem& s, bool horizontal)
{
    const std::string I = spaces(indent);
    out << I << "  <stem" << __s("orientation", horizontal ? "horizontal" : "vertical") << " width=\""
        << __vv(s.value) << "\"" << __s("name", s.name);
    if (s.program.empty()) {
        out << "/>" << std::endl;
        return;
    }
    out << ">" << std::endl;
    // The roles are the reverse of a zone's: the key is the width and the value the size. An entry
    // of 2 and 25 is written as ppm 25 and width 2.
    for (const auto& e : s.program)
        out << I << "    <round" << __i("ppm", e.second) << __i("width", e.first) << "/>" << std::endl;
    out << I << "  </stem>" << std::endl;
}

void ttInterpreter::renderHintingXML(std::ostream& out, int indent)
{
    const std::string I = spaces(indent);
    // The surrounding element appears when either list has entries, so a font without zones leaves
    // no empty element. Stems below follow the same rule.
    if (!topZones.empty() || !bottomZones.empty()) {
        out << I << "<zones>" << std::endl;
        for (const Zone& z : bottomZones)
            renderZone(out, indent, z, false);
        for (const Zone& z : topZones)
            renderZone(out, indent, z, true);
        out << I << "</zones>" << std::endl;
    }
    if (!hstems.empty() || !vstems.empty()) {
        out << I << "<stems>" << std::endl;
        for (const Stem& s : hstems)
            renderStem(out, indent, s, true);
        for (const Stem& s : vstems)
            renderStem(out, indent, s, false);
        out << I << "</stems>" << std::endl;
    }
}

void ttInterpreter::renderZonePlist(std::ostream& out, int indent, const Zone& z)
{
    const std::string J = spaces(indent + 2), K = spaces(indent + 4);
    // The name is the dictionary key, so names have to be present and distinct for each zone to
    // keep its own entry.
    out << J << "<key>" << __esc(z.name) << "</key>" << std::endl;
    out << J << "<dict>" << std::endl;
    out << K << "<key>position</key>" << std::endl << K << __vv_plist(z.position) << std::endl;
    out << K << "<key>width</key>" << std::endl << K << __vv_plist(z.width) << std::endl;
    // Top and bottom zones share one dictionary here, so the flag is what tells them apart on
    // reading.
    out << K << "<key>top</key>" << std::endl << K << (z.top ? "<true/>" : "<false/>") << std::endl;
    if (!z.program.empty()) {
        out << K << "<key>delta</key>" << std::endl << K << "<dict>" << std::endl;
        for (const auto& e : z.program) {
            out << K << "  <key>" << e.first << "</key>" << std::endl;
            out << K << "  <integer>" << e.second << "</integer>" << std::endl;
        }
        out << K << "</dict>" << std::endl;
    }
    out << J << "</dict>" << std::endl;
}

void ttInterpreter::renderStemPlist(std::ostream& out, int indent, const Stem& s, bool horizontal)
{
    const std::string J = spaces(indent + 2), K = spaces(indent + 4);
    out << J << "<key>" << __esc(s.name) << "</key>" << std::endl;
    out << J << "<dict>" << std::endl;
    out << K << "<key>width</key>" << std::endl << K << __vv_plist(s.value) << std::endl;
    out << K << "<key>horizontal</key>" << std::endl << K << (horizontal ? "<true/>" : "<false/>") << std::endl;
    if (!s.program.empty()) {
        out << K << "<key>round</key>" << std::endl << K << "<dict>" << std::endl;
        // The size becomes the key and the width the value, swapping the order of the map. An
        // entry of 2 and 25 gives key 25 with integer 2.
        for (const auto& e : s.program) {
            out << K << "  <key>" << e.second << "</key>" << std::endl;
            out << K << "  <integer>" << e.first << "</integer>" << std::endl;
        }
        out << K << "</dict>" << std::endl;
    }
    out << J << "</dict>" << std::endl;
}

void ttInterpreter::renderHintingPlist(std::ostream& out, int indent)
{
    const std::string I = spaces(indent);
    if (!topZones.empty() || !bottomZones.empty()) {
        out << I << "<key>zones</key>" << std::endl << I << "<dict>" << std::endl;
        for (const Zone& z : bottomZones)
            renderZonePlist(out, indent, z);
        for (const Zone& z : topZones)
            renderZonePlist(out, indent, z);
        out << I << "</dict>" << std::endl;
    }
    if (!hstems.empty() || !vstems.empty()) {
        out << I << "<key>stems</key>" << std::endl << I << "<dict>" << std::endl;
        // Both directions go into the same dictionary, so a name used by a horizontal and a
        // vertical stem would clash; the direction is stored inside each entry.
        for (const Stem& s : hstems)
            renderStemPlist(out, indent, s, true);
        for (const Stem& s : vstems)
            renderStemPlist(out, indent, s, false);
        out << I << "</dict>" << std::endl;
    }
}

void ttInterpreter::writeText(std::ostream& out) const
{
    // The count comes first, so a reader can know how many command lines follow; a blank line ends
    // the program.
    out << commands.size() << " PROGRAM" << std::endl;
    for (const ttCommand* c : commands) {
        // A code outside the table gives an empty name, and its line then begins with the space
        // before the first parameter.
        out << (c->code >= 0 && c->code < 24 ? kTextNames[c->code] : "");
        // The parameters are written as bare numbers, so this form holds only for the same point
        // numbering and the same order of zones and stems.
        for (int32_t v : c->params)
            out << ' ' << v;
        out << std::endl;
    }
    out << std::endl;
}

} // namespace ts
