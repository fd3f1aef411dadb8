// Reading fvar and avar into the design space of a variable font.
#include "tessaron/variation/Fvar.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <cctype>
#include <sstream>

namespace ot {

// Turns the fvar and avar tables into the axes, named instances and axis maps of a design space,
// and writes both tables back as they were read. tFvar::get reads the header, then the axis
// records, then the instances, taking their names from the name table. Only when the axes are
// complete does it hand itself to avar and load it, because tAvar::get checks its axis count
// against them and sets its maps on them. loadLogged keeps an Exception thrown by avar from
// failing fvar.
double fixed1616(int32_t v)
{
    return v / 65536.0;
}

// 8192 gives 0.5 and -16384 gives -1; the format reaches from -2 to just below 2.
double f2dot14(int16_t v)
{
    return v / 16384.0;
}

// The last axis is left out because tFvar::get asks about the axis it has just appended, which
// would otherwise always find itself.
bool _has_name(const ts::Axes& axes, const std::string& name)
{
    if (axes.axes.size() < 2)
        return false;
    for (size_t i = 0; i + 1 < axes.axes.size(); ++i)
        if (axes.axes[i].name == name)
            return true;
    return false;
}

std::string englishName(tName* names, uint16_t id)
{
    if (!names)
        return std::string();
    std::string s = names->getEnglishName(id, false, true, true);
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

namespace {

std::string tagText(uint32_t tag)
{
    // High byte first: 0x77676874 gives "wght".
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char((tag >> shift) & 0xFF));
    return s;
}

std::string nameFromTag(const std::string& tag)
{
    if (tag == "wght")
        return "Weight";
    if (tag == "wdth")
        return "Width";
    if (tag == "ital")
        return "Italic";
    if (tag == "slnt")
        return "Slant";
    std::string s;
    for (char c : tag)
        s.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (!s.empty())
        s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

} // namespace

void putAsRead(Table& table, Stream* out)
{
    if (!table.rawData.empty()) {
        Stream* o = out ? out : table.file ? table.file->out : nullptr;
        if (!o)
            throw Exception(6);
        o->write(table.rawData.data(), table.rawData.size());
    } else {
        table.state = Table::StateInFile;
        // The qualified call skips the overrides in tFvar and tAvar, which would come straight
        // back here and never end.
        table.Table::put(out);
    }
    table.state = Table::StateWritten;
}

bool loadLogged(Table& table, const char* tag)
{
    try {
        if (table.state == Table::StateInMemory) {
            std::istringstream bytes(table.rawData);
            Stream st(&bytes);
            table.get(&st);
        } else {
            table.get(nullptr);
        }
    } catch (const Exception& e) {
        ts::eLog << "Failed to read '" << tag << "' table (" << e.code << ")" << std::endl;
    }
    return table.state == Table::StateLoaded;
}

void tFvar::put(Stream* out)
{
    putAsRead(*this, out);
}

void tAvar::put(Stream* out)
{
    putAsRead(*this, out);
}

void tFvar::get(Stream* in)
{
    Stream* s = input(in);
    if (!file)
        throw Exception(3);
    // A length of 0 means that the size is not known, and the bounds checks are skipped.
    if (length != 0)
        need(0, 16);
    s->seekg(offset);
    s->us();
    s->us();
    const uint16_t axesArrayOffset = s->us();
    s->us();
    const uint16_t axisCount = s->us();
    const uint16_t axisSize = s->us();
    const uint16_t instanceCount = s->us();
    const uint16_t instanceSize = s->us();
    // An axis record holds a tag, three 32 bit values and two words, 20 bytes; an instance holds
    // two words and 4 bytes per axis, so 12 bytes with two axes. Longer records are accepted, as
    // the stride locates each one.
    if (axisCount && axisSize < 20)
        throw Exception(1);
    if (instanceCount && instanceSize < 4 + 4u * axisCount)
        throw Exception(1);
    // With the axes at 16 and two records of 20 bytes, the instances start at 56.
    const uint64_t instancesAt = uint64_t(axesArrayOffset) + uint64_t(axisCount) * axisSize;
    if (length != 0)
        need(axesArrayOffset, uint64_t(axisCount) * axisSize + uint64_t(instanceCount) * instanceSize);

    axes = ts::Axes();
    axes.elidedFallbackName = "Regular";
    tName* names = dynamic_cast<tName*>(file->getTable(Tag("name"), true));
    for (uint32_t k = 0; k < axisCount; ++k) {
        s->seekg(uint32_t(offset + axesArrayOffset + uint64_t(k) * axisSize));
        const std::string tag = tagText(s->ul());
        const double minValue = fixed1616(s->l());
        const double defaultValue = fixed1616(s->l());
        const double maxValue = fixed1616(s->l());
        const uint16_t flags = s->us();
        const uint16_t nameID = s->us();
        axes.axes.emplace_back(tag);
        ts::Axis& a = axes.axes.back();
        a.setRange(minValue, maxValue);
        a.defaultValue = defaultValue;
        a.type = tag;
        a.hidden = (flags & 0x0001) != 0;
        a.buildMap();
        std::string base = englishName(names, nameID);
        if (base.empty())
            base = nameFromTag(tag);
        a.name = base;
        // A second "Weight" becomes "Weight1" and a third "Weight2": the number goes on the base
        // name, not on the previous attempt.
        for (int n = 1; _has_name(axes, axes.axes.back().name); ++n)
            axes.axes.back().name = base + std::to_string(n);
        std::string lowerTag;
        for (char c : tag)
            lowerTag.push_back(char(std::tolower(static_cast<unsigned char>(c))));
        const std::string shortName = axes.makeShortName(axes.axes.back().name, lowerTag);
        axes.axes.back().shortName = shortName;
    }
    for (uint32_t j = 0; j < instanceCount; ++j) {
        s->seekg(uint32_t(offset + instancesAt + uint64_t(j) * instanceSize));
        const uint16_t subfamilyNameID = s->us();
        s->us();
        ts::DesignPosition position;
        for (uint32_t k = 0; k < axisCount; ++k)
            position.push_back(fixed1616(s->l()));
        axes.instances.emplace_back(englishName(names, subfamilyNameID), position);
    }
    auto avarIt = file->findTable(Tag("avar"));
    if (avarIt != file->tables.end()) {
        if (tAvar* avar = dynamic_cast<tAvar*>(*avarIt)) {
            if (avar->state != StateLoaded) {
                // Set before loading, because tAvar::get refuses to run without it.
                avar->fvar = this;
                loadLogged(*avar, "avar");
            }
        }
    }
    state = StateLoaded;
}

void tAvar::get(Stream* in)
{
    if (!fvar)
        throw Exception(3);
    Stream* s = input(in);
    if (length != 0)
        need(0, 8);
    s->seekg(offset);
    s->us();
    s->us();
    s->us();
    const uint16_t axisCount = s->us();
    if (axisCount != fvar->axes.axes.size())
        throw Exception(9);
    maps.assign(axisCount, std::map<double, double>());
    // Offset of the next axis map, kept only for the bounds checks while the stream simply reads
    // on. After the 8 byte header a map of 3 pairs takes 14 bytes, so the next one starts at 22.
    uint64_t at = 8;
    for (uint16_t i = 0; i < axisCount; ++i) {
        if (length != 0)
            need(at, 2);
        const uint16_t count = s->us();
        if (length != 0)
            need(at + 2, uint64_t(count) * 4);
        at += 2 + uint64_t(count) * 4;
        for (uint16_t k = 0; k < count; ++k) {
            const double from = f2dot14(s->s());
            const double to = f2dot14(s->s());
            // Keyed by the mapped value: a pair from 0.5 to 0.25 is stored under 0.25 with the
            // value 0.5. A later pair with the same mapped value replaces the earlier one.
            maps[i][to] = from;
        }
        fvar->axes.axes[i].setMap(maps[i]);
    }
    state = StateLoaded;
}

} // namespace ot
