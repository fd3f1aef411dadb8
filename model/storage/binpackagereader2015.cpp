// Package files of format versions 1 to 6: the font in the older binary layout, with the
// metainfo, font info, groups and kerning carried beside it as property-list texts.
#include "model/storage/ovbinpackagereader.h"

#include "model/package/packageimpl.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"
#include "model/storage/plistsaxhandler.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/GlyphGroup.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/ufo/PListNodes.h"
#include "tessaron/ufo/PListParser.h"
#include "tessaron/ufo/UfoFontInfo.h"
#include "tessaron/variation/layout_kerning.h"

#include <QLoggingCategory>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcPackageReader2015, "orvanta.storage.package2015")

constexpr int kTagPackage = 30;
// These three stand beside the font record at the top level of the file, while the two below are
// accepted only inside the kerning entry, by the tag loop of readGroupsKerning.
constexpr int kTagMetaInfo = -89, kTagFontInfo = -90, kTagKerningInfo = -91;
constexpr int kTagClasses = -92, kTagKerning = -93;

using ufo::plist::firstElement;
using ufo::plist::is;
using ufo::plist::nextElement;
using ufo::plist::textOf;
using Node = ufo::plist::Node;

// Undoes just two escapes, backslash-quote and backslash-n, so version=\"1.0\" becomes
// version="1.0". Any other backslash stays in the text. The texts must pass through here before
// they are parsed as XML.
QString unescaped(QString text)
{
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

// The dictionary under the document's "plist" element, or null for another shape.
const Node* topDict(const rapidxml::xml_document<char>& doc)
{
    // Callers take a null result as an empty dictionary, not as an error: a well-formed text of
    // another shape adds nothing and the load goes on.
    const Node* plist = firstElement(&doc);
    if (!is(plist, "plist"))
        return nullptr;
    const Node* dict = firstElement(plist);
    return is(dict, "dict") ? dict : nullptr;
}

// Turns every way a parse can go wrong into false, exceptions included, so that callers have one
// result to test. An empty text fails too, which makes an empty font info, groups or kerning entry
// fail the whole load.
bool parsePList(const QString& text, ufo::PListDocument* doc)
{
    if (!doc)
        return false;
    const std::string utf8 = text.toStdString();
    if (utf8.empty())
        return false;
    ufo::PListParser parser;
    try {
        return parser.go(utf8, doc);
    } catch (...) {
        return false;
    }
}

} // namespace

// Picks the path by version, which must already be in info. Versions 5 and up go to go_2015_2,
// which builds a new package and itself rejects anything above 6; versions 1 to 4 go to go_2015_1,
// which fills the caller's package, or one created here if the caller's has no implementation.
bool BINPackageReaderImpl::go_2015(ovObject& package, StorageInfo* info, QIODevice& device)
{
    // Takes what is left from the device's present position. The stream works on this array
    // without owning it, so the array is declared first and outlives it.
    QByteArray bytes = device.readAll();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    const int version = info->formatVersion;
    // Marks where this read's own entries begin in the list. With 3 objects already listed, a
    // failure releases from index 3 on and leaves the earlier ones alone.
    const int firstRead = info->readObjects.size();
    if (version >= 5) {
        if (go_2015_2(package, info, stream))
            return true;
        info->releaseReadFrom(firstRead);
        return false;
    }
    if (version <= 0) {
        qCWarning(lcPackageReader2015) << "Incorrect BinaryFormatVersion_X:" << version;
        return fail(QStringLiteral("Incorrect BinaryFormatVersion_X: %1").arg(version));
    }
    ovPackage target(package);
    const bool made = !packageImplOf(target);
    if (made)
        target = ovPackage::createInstance();
    bool ok = false;
    try {
        ok = go_2015_1(target, info, stream);
    } catch (const StorageInfo::BlockParserException& e) {
        ok = fail(QStringLiteral("%1: broken object block (code %2)").arg(fileName).arg(e.code));
    }
    if (!ok) {
        // A font made here and read in part is closed, never handed back as open.
        if (made) {
            // Only a package created here is released. One that came from the caller stays open
            // after a failure and may hold part of what was read.
            target.release();
            info->releaseReadFrom(firstRead);
        }
        return fail(QStringLiteral("%1: the file could not be read").arg(fileName));
    }
    finish(target);
    package = target;
    return true;
}

// Points font and style at the data of the package, which the entry readers then fill.
// ensureFontData has to run before the two pointers are taken. Without an implementation both keep
// their former values, so go_2015_1 tests the implementation as well as the font.
void BINPackageReaderImpl::_take_font_data(const ovPackage& package)
{
    PackageImpl* impl = packageImplOf(package);
    if (!impl)
        return;
    impl->ensureFontData();
    font = impl->package->font;
    style = impl->package->style;
}

// Records the file as the origin of the font and gives the style a copy of the same record.
// Without a font it does nothing.
void BINPackageReaderImpl::_set_source()
{
    if (!font)
        return;
    font->source.kind = 20;
    font->source.path = fileName.toUtf8().toStdString();
    if (style)
        style->source = font->source;
}

// Reads into the package it is given. Only version 4 has entries to read; versions 1 to 3 just get
// their source set.
bool BINPackageReaderImpl::go_2015_1(const ovPackage& package, StorageInfo* info, QDataStream& stream)
{
    _take_font_data(package);
    PackageImpl* impl = packageImplOf(package);
    if (!impl || !font)
        return fail(QStringLiteral("%1: no font to read into").arg(fileName));
    // Missing info counts as version 0, which the range check below rejects.
    const int version = info ? info->formatVersion : 0;
    if (version == 4) {
        BlockReader_BinaryFormatVersion_2015 r(&stream, info);
        int tag = 0;
        // The loop ends both at the end mark and on a broken stream; the failed test after it
        // tells the two apart.
        while (r.readTag(tag, nullptr)) {
            bool ok = true;
            switch (tag) {
            case kTagPackage:
                ok = impl->readDataBlock_BinaryFormatVersion_2015(r);
                if (!ok)
                    return fail(QStringLiteral("%1: %2").arg(fileName, r.errorMessages().join(QStringLiteral("; "))));
                break;
            // Unlike in go_2015_2, these entries may come before the font record, because font and
            // style were taken from the existing package before the loop.
            case kTagMetaInfo: ok = readMetainfo_2015(r); break;
            case kTagFontInfo: ok = readFontinfo(r); break;
            case kTagKerningInfo: ok = readGroupsKerning(r); break;
            default:
                qCWarning(lcPackageReader2015) << "Unexpected tag BinaryFormatVersion_2015_4:" << tag
                                               << DataBlock::tagToStr(tag);
                return fail(QStringLiteral("%1: unexpected entry %2 (%3)").arg(fileName).arg(tag).arg(DataBlock::tagToStr(tag)));
            }
            if (!ok)
                return fail(QStringLiteral("%1: the %2 entry cannot be read").arg(fileName, DataBlock::tagToStr(tag)));
        }
        if (r.failed())
            return fail(QStringLiteral("%1: the file ends before its end mark").arg(fileName));
    } else if (version < 1 || version > 4) {
        qCWarning(lcPackageReader2015) << "Incorrect BinaryFormatVersion_X:" << version;
        return fail(QStringLiteral("Incorrect BinaryFormatVersion_X: %1").arg(version));
    }
    // Versions 1 to 3 carry nothing after their number: the font keeps what it has.
    _set_source();
    return true;
}

// Reads into a package of its own and hands it over only after the end mark was reached and a font
// was found. Until then the caller's package is untouched, so a failure leaves it as it was.
bool BINPackageReaderImpl::go_2015_2(ovObject& package, StorageInfo* info, QDataStream& stream)
{
    const int version = info ? info->formatVersion : 0;
    if (version != 5 && version != 6) {
        qCWarning(lcPackageReader2015) << "Incorrect BinaryFormatVersion_X:" << version;
        return fail(QStringLiteral("Incorrect BinaryFormatVersion_X: %1").arg(version));
    }
    ovPackage read;
    // Every failure after a font was read has to come through here. It also clears font and style,
    // which point into the package being released and would dangle otherwise.
    const auto dropRead = [&] {
        if (read.isLive())
            read.release();
        font = nullptr;
        style = nullptr;
    };
    BlockReader_BinaryFormatVersion_2015 r(&stream, info);
    try {
        int tag = 0;
        while (r.readTag(tag, nullptr)) {
            if (tag == kTagPackage) {
                // A further font record replaces the one before it, along with the entries already
                // applied to that one, so the last record in the file wins.
                dropRead();
                const ovObject object = r.readObject();
                if (!object.isLive() || object.type() != PackageImpl::kType) {
                    // A live object of another type is released here because read has not taken it
                    // over, so dropRead would miss it.
                    if (object.isLive())
                        ovObject(object).release();
                    const QString why = r.hasErrorMsg() ? r.errorMessages().join(QStringLiteral("; "))
                                                        : QStringLiteral("the font record holds no font");
                    return fail(QStringLiteral("%1: %2").arg(fileName, why));
                }
                // Taken over before the error messages are looked at, so that dropRead can release
                // a font that was read with errors.
                read = ovPackage(object);
                if (r.hasErrorMsg()) {
                    const QString why = r.errorMessages().join(QStringLiteral("; "));
                    dropRead();
                    return fail(QStringLiteral("%1: %2").arg(fileName, why));
                }
                _take_font_data(read);
                _set_source();
                continue;
            }
            bool ok = true;
            switch (tag) {
            case kTagMetaInfo:
            case kTagFontInfo:
            case kTagKerningInfo:
                // These apply to the font of a record before them; one before any is a broken file.
                if (!read.isLive()) {
                    dropRead();
                    return fail(QStringLiteral("%1: the %2 entry comes before the font").arg(fileName, DataBlock::tagToStr(tag)));
                }
                ok = tag == kTagMetaInfo ? readMetainfo_2015(r) : tag == kTagFontInfo ? readFontinfo(r) : readGroupsKerning(r);
                break;
            default:
                qCWarning(lcPackageReader2015) << "Unexpected tag go_2015_2:" << tag << DataBlock::tagToStr(tag);
                dropRead();
                return fail(QStringLiteral("%1: unexpected entry %2 (%3)").arg(fileName).arg(tag).arg(DataBlock::tagToStr(tag)));
            }
            if (!ok) {
                dropRead();
                return fail(QStringLiteral("%1: the %2 entry cannot be read").arg(fileName, DataBlock::tagToStr(tag)));
            }
        }
    } catch (const StorageInfo::BlockParserException& e) {
        dropRead();
        return fail(QStringLiteral("%1: broken object block (code %2)").arg(fileName).arg(e.code));
    }
    if (r.failed()) {
        dropRead();
        return fail(QStringLiteral("%1: the file ends before its end mark").arg(fileName));
    }
    // Reached when the end mark comes before any font record.
    if (!read.isLive())
        return fail(QStringLiteral("%1: no font in the file").arg(fileName));
    // The font the caller held gives way to the one read.
    if (package.isLive() && !(package == ovObject(read)))
        package.release();
    finish(read);
    package = read;
    return true;
}

bool BINPackageReaderImpl::readMetainfo_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    QString text;
    r.readValue(text);
    return !r.failed() && _read_metainfo_plist(text);
}

bool BINPackageReaderImpl::readFontinfo(BlockReader_BinaryFormatVersion_2015& r)
{
    QString text;
    r.readValue(text);
    return !r.failed() && _read_fontinfo_plist(text);
}

// Keeps two values of the metainfo as custom strings of the style; a key that is absent is no
// error. Without a style the text is still parsed first, so a broken one fails the load either
// way.
bool BINPackageReaderImpl::_read_metainfo_plist(const QString& text)
{
    PlistSAXHandler handler;
    if (!handler.parseString(unescaped(text))) {
        qCWarning(lcPackageReader2015) << fileName << handler.errorMessage();
        return false;
    }
    if (!style)
        return true;
    const QHash<QString, QString>& values = handler.values();
    const auto keep = [&](const char* key, const char* as) {
        auto it = values.find(QLatin1String(key));
        if (it != values.end())
            style->customStrings.emplace(as, it.value().toStdString());
    };
    keep("creator", "ufo_creator");
    keep("formatVersion", "ufo_formatVersion");
    return true;
}

bool BINPackageReaderImpl::_read_fontinfo_plist(const QString& text)
{
    ufo::PListDocument doc;
    if (!parsePList(unescaped(text), &doc))
        return false;
    ufo::UfoFontInfo info(font, style);
    if (!info.validate())
        return false;
    if (const Node* dict = topDict(doc)) {
        // Keys and values are siblings, so each turn handles a pair: k moves to the value at the
        // end and the loop steps on to the next key. A key with nothing after it fails.
        for (const Node* k = firstElement(dict); k; k = nextElement(k)) {
            if (!is(k, "key"))
                return false;
            const Node* v = nextElement(k);
            if (!v)
                return false;
            const std::string key = textOf(k);
            // The choice goes by child elements, not by element name: an array with entries is
            // read as a container, while an empty one goes to readValue under its element name.
            if (firstElement(v)) {
                info.readContainerValue(key.c_str(), v);
            } else {
                const std::string element = ufo::plist::nameOf(v), value = textOf(v);
                info.readValue(key.c_str(), element.c_str(), value.c_str());
            }
            k = v;
        }
    }
    // Runs once after the last key, since it works on the values as a whole, and also when the
    // text had no dictionary.
    info.postReadCorrection();
    return true;
}

bool BINPackageReaderImpl::parseGroups(const QString& text, ufo::PListDocument* doc) { return parsePList(text, doc); }

bool BINPackageReaderImpl::parseKerning(const QString& text, ufo::PListDocument* doc) { return parsePList(text, doc); }

// Collects both texts before it changes any group or kerning, so they may come in either order,
// and a repeated one replaces the earlier. Groups are saved before kerning because saveKerning
// looks its names up among the font's groups.
bool BINPackageReaderImpl::readGroupsKerning(BlockReader_BinaryFormatVersion_2015& r)
{
    std::unique_ptr<ufo::PListDocument> groups, kerning;
    int tag = 0;
    while (r.readTag(tag, nullptr)) {
        if (r.failed())
            return false;
        if (tag != kTagClasses && tag != kTagKerning) {
            qCWarning(lcPackageReader2015) << "Unexpected tag readGroupsKerning: " << DataBlock::tagToStr(tag);
            return false;
        }
        QString text;
        r.readValue(text);
        auto doc = std::make_unique<ufo::PListDocument>();
        if (r.failed() || !(tag == kTagClasses ? parseGroups(unescaped(text), doc.get())
                                               : parseKerning(unescaped(text), doc.get())))
            return false;
        (tag == kTagClasses ? groups : kerning) = std::move(doc);
    }
    if (r.failed() || !font)
        return false;
    // The name table is shared, so it is brought up to date with this font's glyphs before
    // saveGroups turns member names into ids.
    otl::_names.update(font->glyphs);
    GroupsMap map;
    if (groups && !makeGroupsMap(*groups, map))
        return false;
    std::map<std::string, int> usage;
    if (kerning && !groupsUsageInKerning(map, *kerning, usage))
        return false;
    saveGroups(map, usage);
    return !kerning || saveKerning(*kerning);
}

// Maps each group name to its member names in file order. Empty member strings are dropped, and a
// group name that occurs twice keeps the later list.
bool BINPackageReaderImpl::makeGroupsMap(const rapidxml::xml_document<char>& groups, GroupsMap& out)
{
    const Node* dict = topDict(groups);
    if (!dict)
        return true;
    for (const Node* k = firstElement(dict); k; k = nextElement(k)) {
        const Node* v = nextElement(k);
        if (!is(k, "key") || !is(v, "array"))
            return false;
        std::list<std::string> members;
        for (const Node* m = firstElement(v); m; m = nextElement(m)) {
            if (!is(m, "string"))
                return false;
            if (m->value_size())
                members.push_back(textOf(m));
        }
        out[textOf(k)] = members;
        k = v;
    }
    return true;
}

// Notes on which side of the pairs each group occurs: bit 1 for an outer key, the first of a pair,
// and bit 2 for an inner key, the second. A group found in both places ends with 3, an unused one
// with 0. The shape checks match those of saveKerning, so malformed kerning is refused before
// saveGroups changes the font.
bool BINPackageReaderImpl::groupsUsageInKerning(const GroupsMap& groups, const rapidxml::xml_document<char>& kerning,
                                                std::map<std::string, int>& usage)
{
    for (const auto& g : groups)
        usage[g.first] = 0;
    const Node* dict = topDict(kerning);
    if (!dict)
        return true;
    for (const Node* a = firstElement(dict); a; a = nextElement(a)) {
        const Node* row = nextElement(a);
        if (!is(a, "key") || !is(row, "dict"))
            return false;
        if (groups.count(textOf(a)))
            usage[textOf(a)] |= 1;
        for (const Node* b = firstElement(row); b; b = nextElement(b)) {
            const Node* v = nextElement(b);
            if (!is(b, "key") || !(is(v, "integer") || is(v, "real")))
                return false;
            if (groups.count(textOf(b)))
                usage[textOf(b)] |= 2;
            b = v;
        }
        a = row;
    }
    return true;
}

void BINPackageReaderImpl::saveGroups(const GroupsMap& groups, const std::map<std::string, int>& usage)
{
    for (const auto& entry : groups) {
        auto used = usage.find(entry.first);
        ts::KerningGroupMode named = ts::NoKerningMode;
        std::string keyGlyph;
        ts::Kerning::analyzeGroupName(entry.first, named, keyGlyph);
        // The side comes from use in the kerning and from the group's name together: use 1 and a
        // name that gives 2 make 3. Without a kerning text the usage map is empty and the name
        // alone decides.
        const int side = (used == usage.end() ? 0 : used->second) | int(named);
        std::list<unsigned> ids;
        for (std::string member : entry.second) {
            // A trailing apostrophe marks the key glyph: "A'" adds A as a member and makes it the
            // main glyph, in place of one derived from the group name. If several are marked the
            // last wins. A lone apostrophe is left as a name.
            if (member.size() >= 2 && member.back() == '\'') {
                member.pop_back();
                keyGlyph = member;
            }
            if (const unsigned id = otl::_names.id(member))
                ids.push_back(id);
        }
        // A group with no known glyph is not created, so kerning that uses its name falls through
        // to the later steps of the lookup in saveKerning.
        if (ids.empty())
            continue;
        ts::GlyphGroup* g = font->addGroup(entry.first, ids, ts::GlyphGroupMode(side & 3));
        if (g && !keyGlyph.empty())
            g->setMainGlyph(keyGlyph);
    }
}

bool BINPackageReaderImpl::saveKerning(const rapidxml::xml_document<char>& kerning)
{
    const Node* dict = topDict(kerning);
    if (!dict)
        return true;
    ts::Kerning& k = font->kerning;
    // Resolves a name in three steps: a group of that name, whatever its mode; then the first
    // group that has the name as its main glyph and fits this side; then a plain glyph. With a
    // left-only group whose main glyph is A, "A" means that group as the first of a pair but the
    // glyph A as the second, unless a group is itself named A.
    const auto side = [&](const std::string& name, bool first) {
        if (k.groups.getGroupConst(name))
            return ts::KerningObject(ts::groupMode, name);
        for (const ts::KerningGlyphGroup& g : k.groups)
            if ((g.mode == (first ? ts::KerningLeft : ts::KerningRight) || g.mode == ts::KerningBoth) &&
                g.getMainGlyphName() == name)
                return ts::KerningObject(ts::groupMode, g.nameId);
        return ts::KerningObject(ts::glyphMode, name);
    };
    for (const Node* a = firstElement(dict); a; a = nextElement(a)) {
        const Node* row = nextElement(a);
        if (!is(a, "key") || !is(row, "dict"))
            return false;
        const ts::KerningObject left = side(textOf(a), true);
        for (const Node* b = firstElement(row); b; b = nextElement(b)) {
            const Node* v = nextElement(b);
            if (!is(b, "key") || !(is(v, "integer") || is(v, "real")))
                return false;
            // Read without the locale: a file's decimals always use the point.
            k.setKerningValue(left, side(textOf(b), false), QByteArray::fromStdString(textOf(v)).toDouble(), false);
            b = v;
        }
        a = row;
    }
    return true;
}
