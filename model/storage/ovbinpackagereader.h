// The package reader: a project file (".ykc" or ".ykj") into a font object, with the record of
// its windows left in the storage context for the windows to restore.
#pragma once

#include "model/object/ovobject.h"
#include "model/font/ovpackage.h"
#include "model/storage/storageinfo.h"

#include <QList>
#include <QPair>
#include <QString>

#include <list>
#include <map>
#include <string>

class BlockReader;
class BlockReader_BinaryFormatVersion_2015;
namespace rapidxml {
template <class Ch> class xml_document;
}
namespace ufo {
class PListDocument;
}
class QDataStream;
class QDomDocument;
class QDomElement;
class QIODevice;
namespace ts {
class Font;
class Style;
}

class ovBINPackageReader : public ovObject {
public:
    explicit ovBINPackageReader(const QString& fileName);
    // On success the package holds the font read. On failure it is untouched and errorString()
    // says why; no half-read font stays registered.
    bool go(ovObject& package, StorageInfo* info) const;
    QString errorString() const;
};

class BINPackageReaderImpl : public ObjectImpl {
public:
    static constexpr int kType = -48;

    explicit BINPackageReaderImpl(const QString& fileName);
    int type() const override { return kType; }

    bool go(ovObject& package, StorageInfo* info);
    // The same from an open device (the file's bytes from its start).
    bool readFrom(QIODevice& device, ovObject& package, StorageInfo* info);
    // The current layout, after a binary file's header (or from the start of a JSON file).
    bool go_2016(ovObject& package, StorageInfo* info, QIODevice& device);
    bool _read_package_data(BlockReader& r, ovPackage& package, StorageInfo* info);
    bool _read_workspace(BlockReader& r, StorageInfo* info);
    bool _read_canvas(BlockReader& r, StorageInfo::CanvasInfo& canvas);
    bool readMetainfo_2016_1(BlockReader& r);
    bool readMetainfo_2016_2(BlockReader& r);
    bool readFontinfo_2016_1(BlockReader& r);
    bool readFontinfo_2016_2(BlockReader& r);
    // Variant block data as property-list elements under the given one.
    void _parse_plist_block(BlockReader& r, QDomElement& parent, QDomDocument& doc, int depth = 0);
    // Files of format versions 1 to 6 (binpackagereader2015.cpp), after the version number:
    // versions 1 to 4 fill the caller's font (a new one when it holds none), 5 and 6 read the font
    // from its record. A font made by the read and read in part is released.
    bool go_2015(ovObject& package, StorageInfo* info, QIODevice& device);
    bool go_2015_1(const ovPackage& package, StorageInfo* info, QDataStream& stream);
    bool go_2015_2(ovObject& package, StorageInfo* info, QDataStream& stream);
    bool readMetainfo_2015(BlockReader_BinaryFormatVersion_2015& r);
    bool readFontinfo(BlockReader_BinaryFormatVersion_2015& r);
    bool readGroupsKerning(BlockReader_BinaryFormatVersion_2015& r);
    // One escaped property-list text applied to the font and style taken.
    bool _read_metainfo_plist(const QString& text);
    bool _read_fontinfo_plist(const QString& text);
    static bool parseGroups(const QString& text, ufo::PListDocument* doc);
    static bool parseKerning(const QString& text, ufo::PListDocument* doc);
    // Group name to member names; false for a list of another shape.
    using GroupsMap = std::map<std::string, std::list<std::string>>;
    static bool makeGroupsMap(const rapidxml::xml_document<char>& groups, GroupsMap& out);
    // Group name to the sides it kerns on in the kerning (1 first, 2 second, 3 both).
    static bool groupsUsageInKerning(const GroupsMap& groups, const rapidxml::xml_document<char>& kerning,
                                     std::map<std::string, int>& usage);
    void saveGroups(const GroupsMap& groups, const std::map<std::string, int>& usage);
    bool saveKerning(const rapidxml::xml_document<char>& kerning);
    // A metainfo (meta) or font-info text applied to the font read, or held until it is read.
    bool applyText(bool meta, const QString& text);
    bool applyHeldTexts();
    void _take_font_data(const ovPackage& package);
    void _set_source();

    // The names and flags a read font completes from its font data.
    void finish(ovPackage& package);

    QString fileName;
    ts::Font* font = nullptr;
    ts::Style* style = nullptr;
    QString error;
    // The property-list text of the last metainfo or font-info block of the current layout.
    QString lastPlist;

private:
    bool fail(const QString& text);
    int m_depth = 0;
    QList<QPair<bool, QString>> m_heldTexts;
};

// Reads project files for the font object's file reading.
class BINPackageFileReader : public ovPackageFileReader {
public:
    bool go(ovPackage& font, const QString& path, StorageInfo* info, QString* reason) override;
};
