// Project files on disk for the tests that save and reopen real fonts with the real shape model:
// opening a font through tessaron, saving in either form, reading back through the file reader,
// and the fontTools facts of a font tessaron writes.
#pragma once

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Package.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class BlockWriter;

namespace projecttest {

// Registers the tags and the model's own object types once.
void initStorage();

struct OpenedFont {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    PackageImpl* impl = nullptr;
};
// `member`: where the face's table directory starts in a collection (0 for a single font).
bool openFont(const char* path, OpenedFont& out, uint32_t member = 0);
// Where the first face of a collection starts; 0 for a single font or a file that does not read.
uint32_t firstFaceOffset(const char* path);

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);
// A fresh folder per test under one temporary folder, so that leftovers of a save show.
QString freshDir(const char* name);
QStringList entries(const QString& dir);
QByteArray hex(const QByteArray& bytes);

bool save(const ovPackage& font, const QString& path, ovBlockPackageWriter::Format format,
          ProgressNotifier* notifier = nullptr, QString* why = nullptr);
// The font read from a project file, or an empty handle with the reason.
ovPackage open(const QString& path, bool json, QString* why = nullptr, StorageInfo* keep = nullptr);

QByteArray writeBinary(const std::function<void(BlockWriter&)>& body);
QByteArray writeJson(const std::function<void(BlockWriter&)>& body);
// Python's json module and jq (when installed) both read the text; the reason otherwise.
std::string jsonProblem(const QByteArray& text);
// The JSON value with its keys sorted, which is what the JSON form keeps from one save to the
// next; empty when Python's json module cannot read the text.
QByteArray canonicalJson(const QByteArray& text);

int runProgram(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input = {});
int runPython(const QStringList& args, QByteArray* out = nullptr, const QByteArray& input = {});
QString toolPath(const char* name);
// Keeps what a round trip wrote as a seed of the fuzz targets, under the build folder.
void saveSeed(const char* kind, const QString& name, const QByteArray& bytes);

// The font tessaron's writer generates, each glyph taken from its application glyph where it has
// one; empty when the writer fails.
QString generate(ts::Package* package, const QString& path);
// fontTools' facts of a font file (tools/font_facts.py), and the first key in which two differ.
QByteArray facts(const QString& font);

// The font's glyphs in the order of its font data.
QList<ovGlyph> glyphsOf(const ovPackage& font);
// A second layer in every tenth glyph, a copy of the first one's shapes, shifted.
void addShiftedSecondLayers(const ovPackage& font);
std::string factsDifference(const QByteArray& a, const QByteArray& b);
// The facts without what project files do not keep yet: the outlines of the glyphs the reference
// holds as composites (and the head's box that follows from them) and of the glyphs with a contour
// of one point or of off-curve points only. The glyphs left out come back by kind in *left
// ("composite", "contour"). The other contours are compared whatever their start point and
// direction, which a reopened font chooses anew.
QByteArray factsWithoutKnownGaps(const QByteArray& facts, const QByteArray& reference,
                                 QMap<QString, QStringList>* left = nullptr);

} // namespace projecttest
