// The VOLT model's coverage expansion, owning lists and the glyph-name service.
#include "tessaron/opentype/VoltModel.h"

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/GlyphNamesEngine.h"
#include "tessaron/support/FileSystem.h"

namespace volt {

void voltWarningMessage(const std::string& text) { ts::eLog << text << std::endl; }

VoltEnum::~VoltEnum()
{
    for (VoltCoverageElem* e : items)
        delete e;
}

std::list<std::string> VoltEnum::glyphSet() const
{
    std::list<std::string> out;
    for (const VoltCoverageElem* e : items)
        if (e) {
            std::list<std::string> s = e->glyphSet();
            out.splice(out.end(), s);
        }
    return out;
}

VoltGroups::~VoltGroups()
{
    for (auto& e : data)
        delete e.second;
}

const GroupDefinition* VoltGroups::find(const std::string& name) const
{
    auto it = data.find(name);
    return it == data.end() ? nullptr : it->second;
}

bool VoltGroups::add(const std::string& name, VoltEnum* items)
{
    if (find(name)) {
        voltWarningMessage("Value \"" + name + "\" is defined already");
        return false;
    }
    GroupDefinition* g = new GroupDefinition;
    g->name = name;
    g->items = items;
    data[name] = g;
    return true;
}

// A group that reaches itself through its items would expand without end: the expansion depth is
// bounded, and a deeper group counts as undefined.
namespace {
thread_local int groupDepth = 0;
}

std::list<std::string> VoltGroupName::glyphSet() const
{
    const GroupDefinition* g = groups ? groups->find(name) : nullptr;
    if (!g || groupDepth > 64) {
        voltWarningMessage("Group \"" + name + "\" is used but undefined.");
        return std::list<std::string>();
    }
    ++groupDepth;
    std::list<std::string> out = g->glyphSet();
    --groupDepth;
    return out;
}

int VoltGroupName::size() const
{
    const GroupDefinition* g = groups ? groups->find(name) : nullptr;
    return g && g->items ? g->items->size() : 0;
}

void VoltCoverages::fullClear()
{
    for (VoltCoverage* c : *this)
        delete c;
    clear();
}

void VoltMapping::fullClear()
{
    for (auto& p : *this) {
        delete p.first;
        delete p.second;
    }
    clear();
}

void Adjust_pairElem::fullClear()
{
    delete firstPos;
    delete secondPos;
    firstPos = secondPos = nullptr;
}

void Adjust_pair::fullClear()
{
    for (Adjust_pairElem& e : *this)
        e.fullClear();
    clear();
}

void Adjust_single::fullClear()
{
    for (auto& a : *this) {
        delete a.first;
        delete a.second;
    }
    clear();
}

VoltContextDefinition::VoltContextDefinition(const std::string& k, VoltCoverages& l, VoltCoverages& r, Location at)
    : kind(k), location(at)
{
    left.splice(left.end(), l);
    right.splice(right.end(), r);
}

void VoltContexts::fullClear()
{
    for (VoltContextDefinition* c : *this)
        delete c;
    clear();
}

LookupDefinition::~LookupDefinition()
{
    delete substitution;
    delete position;
}

void LookupDefinition::setContextsList(const VoltContexts& list)
{
    contexts.fullClear();
    contexts.insert(contexts.end(), list.begin(), list.end());
}

void Coverage_to::fullClear()
{
    for (auto& e : *this)
        delete e.first;
    clear();
}

int VoltLigaturesComponentsList::getGlyphNumComponents(const std::string& name) const
{
    if (!glyphs)
        return 1;
    auto it = counts_.find(name);
    if (!glyphs->count(name) || it == counts_.end()) {
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return 1;
    }
    return it->second;
}

void VoltLigaturesComponentsList::setGlyphNumComponents(const std::string& name, int count)
{
    if (!glyphs)
        return;
    if (!glyphs->count(name)) {
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return;
    }
    counts_[name] = count;
}

VoltAnchorsList::~VoltAnchorsList()
{
    for (auto& a : anchors_)
        delete a.second;
}

const VoltPosData* VoltAnchorsList::getGlyphAnchor(const std::string& name, unsigned id, int component) const
{
    auto it = anchors_.find(std::make_tuple(name, id, component));
    return it == anchors_.end() ? nullptr : it->second;
}

void VoltAnchorsList::setGlyphAnchor(const std::string& name, unsigned id, int component, VoltPosData* position)
{
    VoltPosData*& slot = anchors_[std::make_tuple(name, id, component)];
    if (slot != position)
        delete slot;
    slot = position;
}

void VoltPosData::dumpTSIV(std::ostream& out) const
{
    out << "POS";
    auto part = [&out](const char* key, int32_t value, const std::map<int, int>& device) {
        if (!value && device.empty())
            return;
        out << ' ' << key << ' ' << value;
        for (const auto& d : device)
            out << " ADJUST_BY " << d.second << " AT " << d.first;
    };
    part("ADV", advance, advanceDevice);
    part("DX", dx, dxDevice);
    part("DY", dy, dyDevice);
    out << " END_POS";
}

unsigned VoltGlyphNames::getGlyphID(const std::string& name) const { return otl::_names.id(name); }

const std::string& VoltGlyphNames::getGlyphName(unsigned id) const { return otl::_names.name(id); }

int VoltGlyphNames::getGlyphIds(const VoltCoverageElem* element, std::list<unsigned>& ids) const
{
    if (!element)
        return 0;
    const std::list<std::string> names = element->glyphSet();
    for (const std::string& n : names)
        ids.push_back(getGlyphID(n));
    return int(names.size());
}

VoltCoverage* makeEnumVoltCoverage(const otl::GlyphIDsArr& array, const VoltGlyphNames* names)
{
    VoltCoverage* c = new VoltCoverage;
    for (unsigned id : array.glyphs())
        c->items.push_back(new VoltGlyphName(names ? names->getGlyphName(id) : otl::_names.name(id)));
    return c;
}

} // namespace volt
