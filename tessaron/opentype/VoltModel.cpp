// The VOLT model: coverage expansion, owning lists, tables, the project and the glyph-name services.
#include "tessaron/opentype/VoltModel.h"

#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

void VoltParserAssertException::say() const
{
    std::string text = message;
    if (line >= 0)
        text += ": " + file + " --- " + std::to_string(line);
    volt::voltWarningMessage(text);
}

namespace volt {

std::string Location::say() const { return " (VOLT data: line " + std::to_string(line) + ")"; }

void voltWarningMessage(const std::string& text)
{
    ts::eLog << text << std::endl;
    if (otl::LayoutFea::stdoutput) {
        *otl::LayoutFea::stdoutput << "Warning: " << text << std::endl;
        otl::LayoutFea::stdoutput->flush();
    }
}

std::string voltLowerKey(const std::string& name) { return ts::stolower(name); }

bool voltCaseEquals(const std::string& a, const std::string& b) { return ts::str_equals(a, b, false); }

namespace {

bool isDefault(const std::string& tag) { return tag == "DFLT" || tag == "dflt"; }

} // namespace

// Ranks both default spellings ahead of the rest, then compares bytes within a rank. The byte
// comparison keeps "DFLT" and "dflt" apart as two map keys, since a map treats keys as the same
// when neither precedes the other.
bool ScriptsCmp::operator()(const std::string& a, const std::string& b) const
{
    const int ra = isDefault(a) ? 0 : 1, rb = isDefault(b) ? 0 : 1;
    return ra != rb ? ra < rb : a < b;
}

bool LangsCmp::operator()(const std::string& a, const std::string& b) const
{
    // Ranks 0, 1 and 2 sort "DEU", "latn" and "dflt" as dflt, latn, DEU.
    auto rank = [](const std::string& t) { return isDefault(t) ? 0 : t == "latn" ? 1 : 2; };
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
}

VoltEnum::~VoltEnum() { fullClear(); }

// Deletes through the virtual destructor of the element, so nested enumerations free their own
// items in turn. The list is emptied afterwards because the destructor calls this again.
void VoltEnum::fullClear()
{
    for (VoltCoverageElem* e : items)
        delete e;
    items.clear();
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

// Walks the table once and copies from the start name on. The list is returned only when the end
// name turns up; a missing start, a missing end or an end placed before the start falls through to
// the empty list. With glyphs a, b, c, d, the range b to c gives b, c, and c to b gives nothing.
std::list<std::string> VoltGlyphs::range(const std::string& from, const std::string& to) const
{
    std::list<std::string> out;
    bool in = false;
    for (const GlyphDefinition* g : list_) {
        if (!in && g->name == from)
            in = true;
        if (in)
            out.push_back(g->name);
        if (in && g->name == to)
            return out;
    }
    return std::list<std::string>();
}

// Counts without building names, and differs from range when the end is missing: with glyphs a, b,
// c, from b to an unknown name counts 2, where range is empty. An end met before the start stops
// the counting from the outset, giving 0.
int VoltGlyphs::size(const std::string& from, const std::string& to) const
{
    int count = 0;
    bool firstMet = false, lastMet = false;
    for (const GlyphDefinition* g : list_) {
        if (g->name == from)
            firstMet = true;
        if (firstMet && !lastMet)
            ++count;
        if (g->name == to)
            lastMet = true;
    }
    return count;
}

// Tests the name before the GroupDefinition is built, because its destructor would delete items
// that still belong to the caller.
bool VoltGroups::add(const std::string& name, VoltEnum* items)
{
    if (find(name)) {
        voltWarningMessage("Value \"" + name + "\" is defined already");
        return false;
    }
    return OrderedMapTable::add(new GroupDefinition(name, items, Location()));
}

// A group that reaches itself through its items would expand without end: the expansion depth is
// bounded, and a deeper group counts as undefined.
namespace {
thread_local int groupDepth = 0;
}

std::list<std::string> VoltGroupName::glyphSet() const
{
    const GroupDefinition* g = groups ? groups->find(name) : nullptr;
    // The test runs before the increment, so depths 0 to 64 expand, 65 nested groups, and the next
    // one gets the warning and an empty list. The outer groups still return what their other items
    // gave.
    if (!g || groupDepth > 64) {
        voltWarningMessage("Group \"" + name + "\" is used but undefined.");
        return std::list<std::string>();
    }
    ++groupDepth;
    std::list<std::string> out = g->glyphSet();
    --groupDepth;
    return out;
}

// Counts the group's direct items, not glyphs, and without a warning for an unknown group: a group
// holding one range of ten glyphs answers 1. Since it does not descend into nested groups, it
// needs no depth limit.
int VoltGroupName::size() const
{
    const GroupDefinition* g = groups ? groups->find(name) : nullptr;
    return g && g->items ? g->items->size() : 0;
}

// Builds an empty table with the same case rule as the one given, then swaps the maps. The
// definitions change owner without being copied, and the emptied source deletes nothing when it
// goes.
LangDefinition::LangDefinition(const std::string& n, const std::string& t, VoltFeatures& f, Location at)
    : name(n), tag(t), features(f.caseInsensitive())
{
    location = at;
    features.getData().swap(f.getData());
}

ScriptDefinition::ScriptDefinition(const std::string& n, const std::string& t, VoltLangs& l, Location at)
    : name(n), tag(t), langs(l.caseInsensitive())
{
    location = at;
    langs.getData().swap(l.getData());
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

// The element has no destructor, so copying or dropping one frees nothing and the owner,
// Adjust_pair, has to call this. The pointers are nulled so that a repeated call deletes nothing
// twice.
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

void Coverage_to::fullClear()
{
    for (auto& e : *this)
        delete e.first;
    clear();
}

// Splicing moves the list nodes, which leaves the given lists empty; were the pointers copied
// instead, both lists would delete the same coverages.
VoltContextDefinition::VoltContextDefinition(const std::string& k, VoltCoverages& l, VoltCoverages& r, Location at)
    : kind(k)
{
    location = at;
    left.splice(left.end(), l);
    right.splice(right.end(), r);
}

void VoltContexts::fullClear()
{
    for (VoltContextDefinition* c : *this)
        delete c;
    clear();
}

int SubstitutionDefinition::lookupTypeBin() const
{
    switch (kind) {
    case 2:
        return 12;
    case 3:
        return 14;
    case 4:
        return 18;
    default:
        break;
    }
    // Alternates are written as single pairs whose input repeats.
    size_t all = 0;
    // Input glyphs are compared over the whole mapping. Rules a to b and a to c count 2 names, 1
    // distinct, which gives 13; a to b and c to d count 2 and 2, which gives 11. An empty mapping
    // gives 11.
    std::set<std::string> distinct;
    for (const auto& p : mapping)
        if (p.first)
            for (const std::string& n : p.first->glyphSet()) {
                ++all;
                distinct.insert(n);
            }
    return all == distinct.size() ? 11 : 13;
}

std::string SubstitutionDefinition::lookupType() const
{
    switch (kind) {
    case 1:
    case 4:
        return "single substitution";
    case 2:
        return "multiple substitution";
    case 3:
        return "ligature substitution";
    default:
        return std::string();
    }
}

std::string PositionDefinition::lookupType() const
{
    switch (kind) {
    case 5:
        return "anchor attachment";
    case 6:
        return "cursive attachment";
    case 7:
        return "pair adjustment";
    case 8:
        return "single adjustment";
    default:
        return std::string();
    }
}

int PositionAttachDefinition::lookupTypeBin(const VoltGlyphTypesList* types) const
{
    if (!types)
        return 4;
    // Without a coverage the empty name list makes getGlyphLpMarkType warn and answer 1, which
    // becomes 4. Its answers 2 and 3 cross over here: 2, marks on marks, is 6 and 3, marks on
    // ligatures, is 5.
    const int t = types->getGlyphLpMarkType(coverage ? coverage->glyphSet() : std::list<std::string>());
    return t == 2 ? 6 : t == 3 ? 5 : 4;
}

LookupDefinition::LookupDefinition(const std::string& n, bool base, bool marks, const std::string& markClass,
                                   const std::string& markSet, bool rtl, bool rev, const std::string& comments,
                                   VoltContexts& list, SubstitutionDefinition* sub, PositionDefinition* pos,
                                   Location at)
    : name(n), comment(comments), processBase(base), processMarks(marks), markClassName(markClass),
      markGlyphSetName(markSet), rightToLeft(rtl), reversal(rev), substitution(sub), position(pos)
{
    location = at;
    contexts.splice(contexts.end(), list);
}

LookupDefinition::~LookupDefinition()
{
    delete substitution;
    delete position;
    delete complexContext;
}

void LookupDefinition::setContextsList(const VoltContexts& list)
{
    contexts.fullClear();
    contexts.insert(contexts.end(), list.begin(), list.end());
}

void LookupDefinition::setAsComplexContext(ComplexContextDefinition* definition)
{
    // Thrown before anything changes, so the lookup keeps its body and the definition still
    // belongs to the caller. An earlier complex context does not count as a body here and is
    // replaced.
    if (substitution || position)
        throw VoltParserAssertException("Volt Complex Context Lookup generation error", __FILE__, __LINE__);
    delete complexContext;
    complexContext = definition;
}

// Substitution is asked first, then positioning, then the complex context, the same order as in
// lookupType and getBaseLookupTypeBin. The answer 9 is for a complex context, 0 for a lookup
// without a body.
int LookupDefinition::getVoltLookupType() const
{
    if (substitution)
        return substitution->kind;
    if (position)
        return position->kind;
    return complexContext ? 9 : 0;
}

std::string LookupDefinition::lookupType() const
{
    if (substitution)
        return substitution->lookupType();
    if (position)
        return position->lookupType();
    return complexContext ? "complex context lookup" : std::string();
}

// A complex context is sorted by its compiled code: 11 to 19 is substitution, 1 to 9 positioning,
// in line with the codes the bodies' lookupTypeBin methods return. A code of 0 or 10 is neither.
bool LookupDefinition::isSubType() const
{
    return substitution || (complexContext && complexContext->kind > 10 && complexContext->kind < 20);
}

bool LookupDefinition::isPosType() const
{
    return position || (complexContext && complexContext->kind > 0 && complexContext->kind < 10);
}

int LookupDefinition::getBaseLookupTypeBin(const VoltGlyphTypesList* types) const
{
    if (substitution)
        return substitution->lookupTypeBin();
    if (position)
        return position->lookupTypeBin(types);
    return complexContext ? complexContext->kind : 0;
}

int VoltLigaturesComponentsList::getGlyphNumComponents(const std::string& name) const
{
    if (table) {
        const GlyphDefinition* g = table->find(name);
        if (!g) {
            voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
            return 1;
        }
        return g->components;
    }
    if (!glyphs)
        return 1;
    auto it = counts_.find(name);
    // A known name whose count was never set takes the same path as an unknown one: a warning and
    // 1.
    if (!glyphs->count(name) || it == counts_.end()) {
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return 1;
    }
    return it->second;
}

void VoltLigaturesComponentsList::setGlyphNumComponents(const std::string& name, int count)
{
    if (table) {
        if (GlyphDefinition* g = table->find(name))
            g->components = count;
        else
            voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return;
    }
    if (!glyphs)
        return;
    if (!glyphs->count(name)) {
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return;
    }
    counts_[name] = count;
}

int VoltGlyphTypesList::getGlyphType(const std::string& name) const
{
    const GlyphDefinition* g = glyphs ? glyphs->find(name) : nullptr;
    if (!g) {
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return 0;
    }
    return g->type;
}

void VoltGlyphTypesList::setGlyphType(const std::string& name, int type)
{
    if (GlyphDefinition* g = glyphs ? glyphs->find(name) : nullptr)
        g->type = VoltGlyphType(type);
    else
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
}

int VoltGlyphTypesList::getGlyphLpMarkType(const std::list<std::string>& names) const
{
    bool base = false, mark = false, ligature = false;
    for (const std::string& n : names) {
        const GlyphDefinition* g = glyphs ? glyphs->find(n) : nullptr;
        // A glyph absent from the table counts as type 0 and so as a base, silently. Type 4 sets
        // none of the flags, so a coverage of components alone ends at the last warning.
        const int t = g ? g->type : 0;
        base |= t == 0 || t == 1;
        mark |= t == 2;
        ligature |= t == 3;
    }
    const char* mixed = "Error gposMark: BASE and MARK or LIGATURE types of glyphs in one source coverage";
    // Base outranks mark, and mark outranks ligature. A base and a mark together warn and return
    // 1; a mark and a ligature warn and return 2.
    if (base) {
        if (mark || ligature)
            voltWarningMessage(mixed);
        return 1;
    }
    if (mark) {
        if (ligature)
            voltWarningMessage(mixed);
        return 2;
    }
    if (ligature)
        return 3;
    voltWarningMessage("Error gposMark: BASE or MARK or LIGATURE types of glyphs should be present in source coverage");
    return 1;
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
    // A new key starts as a null slot, so the delete has no effect; storing the pointer already
    // held must not delete it, hence the comparison.
    VoltPosData*& slot = anchors_[std::make_tuple(name, id, component)];
    if (slot != position)
        delete slot;
    slot = position;
}

unsigned VoltGlyphNames::getGlyphID(const std::string& name) const { return otl::_names.id(name); }

const std::string& VoltGlyphNames::getGlyphName(unsigned id) const { return otl::_names.name(id); }

int VoltGlyphNames::getGlyphIds(const VoltCoverageElem* element, std::list<unsigned>& ids) const
{
    if (!element)
        return 0;
    const std::list<std::string> names = element->glyphSet();
    // Appends one identifier per name, repeats included, so ids grows by exactly the returned
    // count and keeps what it held before.
    for (const std::string& n : names)
        ids.push_back(getGlyphID(n));
    return int(names.size());
}

std::string VoltGlyphNames::groupNameToPrint(const std::string& name) const
{
    return !name.empty() && name[0] == '@' ? name.substr(1) : name;
}

unsigned VoltGlyphNamesTSIV::getGlyphID(const std::string& name) const
{
    auto it = nameToId_.find(name);
    if (it == nameToId_.end()) {
        voltWarningMessage("Glyph \"" + name + "\" is not found in VOLT Glyphs");
        return 0;
    }
    return it->second;
}

const std::string& VoltGlyphNamesTSIV::getGlyphName(unsigned id) const
{
    static const std::string none;
    auto it = idToName_.find(id);
    if (it == idToName_.end()) {
        voltWarningMessage("Glyph \"" + std::to_string(id) + "\" is not found in VOLT Glyphs");
        return none;
    }
    return it->second;
}

void VoltGlyphNamesTSIV::set(const std::string& name, unsigned id)
{
    nameToId_[name] = id;
    idToName_[id] = name;
}

// Both helpers work on this object's own glyph table. The clear method empties that table in
// place, so the pointers stay valid for the object's life.
VoltData::VoltData()
{
    glyphTypes.glyphs = &glyphs;
    ligaturesComponents.table = &glyphs;
}

namespace {

template <class T> void destroyAll(std::list<T*>& list)
{
    for (T* e : list)
        delete e;
    list.clear();
}

} // namespace

// Tables destroy their definitions in fullClear; the plain pointer lists go through destroyAll. A
// collection added to the project belongs both here and in empty.
void VoltData::clear()
{
    glyphs.fullClear();
    groups.fullClear();
    scripts.fullClear();
    lookups.fullClear();
    destroyAll(anchors);
    destroyAll(gridSizes);
    destroyAll(presentationSizes);
    destroyAll(positioningSizes);
    compilerFlags.clear();
    destroyAll(cmapFormats);
}

bool VoltData::empty() const
{
    return glyphs.empty() && groups.empty() && scripts.empty() && lookups.empty() && anchors.empty() &&
           gridSizes.empty() && presentationSizes.empty() && positioningSizes.empty() && compilerFlags.empty() &&
           cmapFormats.empty();
}

bool VoltData::addScript(const std::string& tag, const std::string& name)
{
    // Checked first, so a taken tag is refused without the warning that add gives and before a
    // definition exists that nobody would own.
    if (scripts.find(tag))
        return false;
    // The constructor needs a table to take over; this empty one also makes the script's language
    // keys case-sensitive.
    VoltLangs none;
    return scripts.add(new ScriptDefinition(name, tag, none, Location()));
}

bool VoltData::addLanguage(const std::string& scriptTag, const std::string& langTag, const std::string& langName)
{
    ScriptDefinition* s = scripts.find(scriptTag);
    if (!s || s->langs.find(langTag))
        return false;
    VoltFeatures none;
    return s->langs.add(new LangDefinition(langName, langTag, none, Location()));
}

bool VoltData::addFeature(const std::string& scriptTag, const std::string& langTag, const std::string& featureTag,
                          const std::string& featureName)
{
    ScriptDefinition* s = scripts.find(scriptTag);
    LangDefinition* l = s ? s->langs.find(langTag) : nullptr;
    if (!l || l->features.find(featureTag))
        return false;
    return l->features.add(new FeatureDefinition(featureName, featureTag, {}, Location()));
}

bool VoltData::addGlyphGroup(const std::string& name, VoltEnum* items)
{
    if (groups.find(name))
        return false;
    return groups.OrderedMapTable::add(new GroupDefinition(name, items, Location()));
}

void VoltData::addLookup(LookupDefinition* lookup)
{
    if (lookup)
        lookups.add(lookup);
}

void VoltData::removeScript(const std::string& tag) { scripts.remove(tag); }

void VoltData::removeLanguage(const std::string& scriptTag, const std::string& langTag)
{
    if (ScriptDefinition* s = scripts.find(scriptTag))
        s->langs.remove(langTag);
}

void VoltData::removeFeature(const std::string& scriptTag, const std::string& langTag, const std::string& featureTag)
{
    ScriptDefinition* s = scripts.find(scriptTag);
    if (LangDefinition* l = s ? s->langs.find(langTag) : nullptr)
        l->features.remove(featureTag);
}

void VoltData::removeGlyphGroup(const std::string& name) { groups.remove(name); }

// Only unlinks, unlike the other removals, so the definition outlives the call and clear no longer
// reaches it. Keep the pointer from find first if it is to be deleted.
void VoltData::removeLookup(const std::string& name) { lookups.remove(name); }

void VoltData::registerKernCoverage(const VoltLookups& lookups, std::map<std::string, int>& first,
                                    std::map<std::string, int>& second)
{
    // Counts a coverage only when its single item is a group. Coverage @A adds 1 to @A; @A beside
    // another glyph, or @A inside an enumeration, adds nothing. The maps are not cleared, so
    // counts build up over calls.
    auto side = [](const VoltCoverages& list, std::map<std::string, int>& out) {
        for (const VoltCoverage* c : list)
            if (c && c->items.size() == 1 && c->items.front()->getElemType() == 1)
                ++out[static_cast<const VoltGroupName*>(c->items.front())->name];
    };
    for (const LookupDefinition* l : lookups.getList()) {
        if (!l->position || l->position->kind != 7)
            continue;
        const auto* pair = static_cast<const PositionAdjustPairDefinition*>(l->position);
        side(pair->firstCoverages, first);
        side(pair->secondCoverages, second);
    }
}

void VoltData::getOpenTypeClasses(std::list<ts::GlyphGroupData>& classes, bool skipKerningGroups) const
{
    // Both stay empty unless kerning groups are to be skipped. One use as a first or second side
    // is enough to leave a group out.
    std::map<std::string, int> first, second;
    if (skipKerningGroups)
        registerKernCoverage(lookups, first, second);
    for (const auto& e : groups.getData()) {
        if (!e.second || (skipKerningGroups && (first.count(e.first) || second.count(e.first))))
            continue;
        ts::GlyphGroupData g;
        g.name = e.first;
        g.mode = ts::FeaClassGroupMode;
        for (const std::string& n : e.second->glyphSet())
            g.glyphs.push_back(otl::_names.id(n));
        classes.push_back(std::move(g));
    }
}

// The caller owns the returned coverage. Several glyphs are wrapped in one enumeration in the
// order of the array, and an empty array gives a coverage without items, not null. Names come from
// the process-wide engine when none are passed.
VoltCoverage* makeEnumVoltCoverage(const otl::GlyphIDsArr& array, const VoltGlyphNames* names)
{
    static const DefaultVoltGlyphNames defaults;
    const VoltGlyphNames& n = names ? *names : defaults;
    VoltCoverage* c = new VoltCoverage;
    const auto& ids = array.glyphs();
    if (ids.size() == 1) {
        c->items.push_back(new VoltGlyphName(n.getGlyphName(ids.front())));
    } else if (ids.size() > 1) {
        VoltEnum* e = new VoltEnum;
        for (unsigned id : ids)
            e->items.push_back(new VoltGlyphName(n.getGlyphName(id)));
        c->items.push_back(e);
    }
    return c;
}

} // namespace volt
