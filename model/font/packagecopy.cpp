// One font given the application content of another (masters with their own guidelines, masks
// and variables, axes, instances, tables, lib and settings), and the block form of a lib of
// string pairs.
#include "model/font/ovpackage.h"

#include "model/layer/ovlayer.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

namespace {

constexpr int kTagLib = 217;
// In the block form a pair is two tagged values, the key first and then its string. readLib
// depends on that order.
constexpr int kTagKey = -1101;
constexpr int kTagString = -1102;
// Everything a layer holds, as a glyph clone copies its layers (a layer has no plain clone).
constexpr unsigned int kWholeLayer = static_cast<unsigned int>(-8193);

// A writer counts as JSON by its own flag bit or by its storage's mode. A reader has only the
// storage to go by, and without a storage it is read as the block form.
bool isJson(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }
bool isJson(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
// The length comes from the UTF-8 bytes and not from the QString: "é" is one character there but
// two bytes here.
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace

void PackageImpl::_assign_content(const PackageImpl& source)
{
    customTables = source.customTables;
    masters = source.masters;
    // The cached master belongs to the list just replaced, so it is dropped before anything below
    // can ask for the current master.
    currentMasterCache = nullptr;
    layerColors = source.layerColors;
    liveMetrics = source.liveMetrics;
    liveAutoLayers = source.liveAutoLayers;
    liveExpressions = source.liveExpressions;
    currentExportProfile = source.currentExportProfile;
    interpolationFlags = source.interpolationFlags;
    roundCoordinates = source.roundCoordinates;
    cornerTension = source.cornerTension;
    inktrapLen = source.inktrapLen;
    // The copied records still share the source's objects: editing a guideline of the copy must
    // never move the source's.
    for (PackageMaster& m : masters) {
        for (ovObject& g : m.guidelines)
            if (g.isLive())
                g = g.impl()->clone();
        if (m.mask.isValid())
            m.mask = m.mask.cloneCustom(kWholeLayer);
        for (ovObject& v : m.variables)
            if (v.isLive())
                v = v.impl()->clone();
    }
    axes = source.axes;
    instances = source.instances;
    lib = source.lib;
    defaultMasterName = source.defaultMasterName;
    // Axes and guidelines are brought up to date only once the masters and axes are in place. The
    // source's current master is then selected by name.
    _update_axes(false);
    _update_guidelines();
    setKeyLayer(source.currentMasterName, false);
}

void ovPackage::assignData(const ovPackage& source) const
{
    PackageImpl* p = packageImplOf(*this);
    PackageImpl* s = packageImplOf(source);
    // Assigning a font to itself does nothing, and neither does a handle without an implementation
    // on either side.
    if (p && s && p != s)
        p->_assign_content(*s);
}

void ovPackage::writeLib(const std::map<std::string, std::string>& lib, BlockWriter& w)
{
    if (lib.empty())
        return;
    const bool json = isJson(w);
    w.dictCreate(kTagLib);
    for (const auto& entry : lib) {
        const QString value = fromStd(entry.second);
        // A key with an empty value is not written, so it is gone after a save and a load.
        if (value.isEmpty())
            continue;
        if (json) {
            w.appendPair(fromStd(entry.first), value, true);
        } else {
            w.appendValue(kTagKey, fromStd(entry.first), QString());
            w.appendValueNoDefault(kTagString, value);
        }
    }
    w.dictClose();
}

bool ovPackage::readLib(BlockReader& r, std::map<std::string, std::string>& lib)
{
    // Cleared before the dictionary is opened, so a false return from the next step leaves an
    // empty map.
    lib.clear();
    if (!r.dictOpen())
        return false;
    if (isJson(r)) {
        QString key;
        while (!r.hasErrorMsg() && r.readToken(key)) {
            QString value;
            r.readValue(value);
            // Only the key is unescaped here. When a key occurs twice the later value wins.
            lib[toStd(BlockReaderJSON::unescape(key))] = toStd(value);
        }
        r.dictClose();
        return true;
    }
    // Holds the key until its string arrives: key "a" followed by string "1" stores lib["a"] =
    // "1". It is cleared after each string, so a second string without a key of its own is
    // dropped.
    QString pending;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagKey) {
            r.readValue(pending);
        } else if (tag == kTagString) {
            QString value;
            r.readValue(value);
            if (!pending.isEmpty())
                lib[toStd(pending)] = toStd(value);
            pending.clear();
        } else {
            // An unknown tag ends the reading with false, but the pairs stored up to then stay in
            // the map.
            r.dictClose();
            return false;
        }
    }
    r.dictClose();
    return !r.hasErrorMsg();
}
