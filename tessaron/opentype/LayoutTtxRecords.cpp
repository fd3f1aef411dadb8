// The TTX elements of the records subtables share: class definitions, value records, device
// tables and anchors, written from the objects in fontTools' element vocabulary.
#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"

#include <sstream>
#include <string>

namespace otl {

namespace {

void xmlLine(std::ostream& out, int indent, const std::string& text)
{
    out << ts::__ident(indent) << text << '\n';
    out.flush();
}

// The tag is left open on purpose: callers append further attributes and then either ">" or "/>".
// The index is written only for elements that sit in a numbered list.
std::string start(const std::string& name, bool withIndex, uint16_t index)
{
    std::string text = "<" + name;
    if (withIndex)
        text += " index=\"" + std::to_string(index) + "\"";
    return text;
}

// Taking a long lets one helper print signed coordinates and unsigned 16-bit words up to 65535
// without changing their value.
std::string valueElement(const char* name, long value)
{
    return std::string("<") + name + " value=\"" + std::to_string(value) + "\"/>";
}

} // namespace

// Glyphs and class numbers come back as two parallel sequences, so the position in one selects the
// entry in the other. A glyph without a matching number is written with class 0.
void ClassDefinitionTable::dumpXML(std::ostream& out, const std::string& name, int indent, bool withIndex,
                                   uint16_t index) const
{
    std::list<unsigned> glyphs;
    std::vector<uint16_t> numbers;
    getClassesArrays(glyphs, numbers);
    xmlLine(out, indent, start(name, withIndex, index) + " Format=\"2\">");
    size_t i = 0;
    for (unsigned id : glyphs) {
        const uint16_t cls = i < numbers.size() ? numbers[i] : 0;
        ++i;
        xmlLine(out, indent + 2, "<ClassDef glyph=\"" + _names.name(id) + "\" class=\"" + std::to_string(cls) + "\"/>");
    }
    xmlLine(out, indent, "</" + name + ">");
}

// The low four bits of valueFormat select the numbers and the next four the device tables, both in
// the order of the arrays below. For example, 0x0005 writes XPlacement and XAdvance, even when
// they are zero.
void GPosValue::dumpXML(std::ostream& out, const std::string& name, uint16_t valueFormat, int indent, bool withIndex,
                        uint16_t index) const
{
    static const char* const numbers[4] = {"XPlacement", "YPlacement", "XAdvance", "YAdvance"};
    static const char* const devices[4] = {"XPlaDevice", "YPlaDevice", "XAdvDevice", "YAdvDevice"};
    const int16_t values[4] = {xPlacement, yPlacement, xAdvance, yAdvance};
    std::string head = start(name, withIndex, index);
    for (int i = 0; i < 4; ++i)
        if (valueFormat & (1u << i))
            head += std::string(" ") + numbers[i] + "=\"" + std::to_string(values[i]) + "\"";
    // Whether the element has children must be known before its start tag is closed. A device bit
    // with no table behind it does not count, so such a value still becomes a single empty
    // element.
    bool anyDevice = false;
    for (int i = 0; i < 4; ++i)
        if ((valueFormat & (0x10u << i)) && device(i))
            anyDevice = true;
    if (!anyDevice) {
        xmlLine(out, indent, head + "/>");
        return;
    }
    xmlLine(out, indent, head + ">");
    for (int i = 0; i < 4; ++i)
        if ((valueFormat & (0x10u << i)) && device(i))
            device(i)->dumpXML(out, devices[i], indent + 2, false, 0);
    xmlLine(out, indent, "</" + name + ">");
}

void DeviceTable::dumpXML(std::ostream& out, const std::string& name, int indent, bool withIndex,
                          uint16_t index) const
{
    // Decoded from the compiled bytes, so that the element shows what the binary table holds.
    std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&bytes);
    dumpBin(&s);
    std::istringstream in(bytes.str(), std::ios::in | std::ios::binary);
    ot::Stream r(&in);
    // The three reads depend on their order, which holds because declarators in one declaration
    // are initialized left to right.
    const uint16_t first = r.us(), second = r.us(), format = r.us();
    xmlLine(out, indent, start(name, withIndex, index) + ">");
    // The high bit of the third word marks a variation index, whose first two words are delta-set
    // indexes, not a size range.
    if (format & 0x8000) {
        xmlLine(out, indent + 2, valueElement("DeltaSetOuterIndex", first));
        xmlLine(out, indent + 2, valueElement("DeltaSetInnerIndex", second));
        xmlLine(out, indent + 2, valueElement("DeltaFormat", format));
    } else {
        xmlLine(out, indent + 2, valueElement("StartSize", first));
        xmlLine(out, indent + 2, valueElement("EndSize", second));
        xmlLine(out, indent + 2, valueElement("DeltaFormat", format));
        std::string list = "[";
        // Any other format, or a reversed size range, gives an empty list. The range check also
        // keeps the unsigned count below from wrapping.
        if (format >= 1 && format <= 3 && second >= first) {
            const unsigned bits = 1u << format; // 2, 4 or 8
            const unsigned perWord = 16 / bits;
            const unsigned count = unsigned(second - first) + 1;
            unsigned done = 0;
            while (done < count) {
                const uint16_t word = r.us();
                for (unsigned k = 0; k < perWord && done < count; ++k, ++done) {
                    // Values are packed from the high bits down and are signed. With format 2, the
                    // word 0x1F20 is read at shifts 12, 8, 4 and 0 as 1, 15, 2 and 0; 15 has its
                    // top bit set, so 16 is subtracted and it becomes -1.
                    const unsigned shift = 16 - bits * (k + 1);
                    int v = int((word >> shift) & ((1u << bits) - 1));
                    if (v & (1 << (bits - 1)))
                        v -= 1 << bits;
                    list += (done ? ", " : "") + std::to_string(v);
                }
            }
        }
        xmlLine(out, indent + 2, "<DeltaValue value=\"" + list + "]\"/>");
    }
    xmlLine(out, indent, "</" + name + ">");
}

void AnchorTable::dumpXML(std::ostream& out, const std::string& name, int indent, bool withIndex,
                          uint16_t index) const
{
    // The format follows from the content: a contour point, else devices, else coordinates alone.
    const uint16_t point = uint16_t(contourPoint);
    // The value 65535 means no contour point. A contour point takes precedence over devices, which
    // format 2 has no room for.
    const int format = point != 65535 ? 2 : (xDevice || yDevice) ? 3 : 1;
    xmlLine(out, indent, start(name, withIndex, index) + " Format=\"" + std::to_string(format) + "\">");
    xmlLine(out, indent + 2, valueElement("XCoordinate", x));
    xmlLine(out, indent + 2, valueElement("YCoordinate", y));
    if (format == 2) {
        xmlLine(out, indent + 2, valueElement("AnchorPoint", point));
    } else if (format == 3) {
        // One device is enough for format 3, so each is tested separately.
        if (xDevice)
            xDevice->dumpXML(out, "XDeviceTable", indent + 2, false, 0);
        if (yDevice)
            yDevice->dumpXML(out, "YDeviceTable", indent + 2, false, 0);
    }
    xmlLine(out, indent, "</" + name + ">");
}

} // namespace otl
