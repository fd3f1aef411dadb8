/*
 * Carries fonts between font files, in-memory packages and saved projects, and compares what comes
 * out. The helpers chain: openFont() yields a handle, save() writes it as a project, open() reads
 * that back, generate() turns a package into a font file again, and facts() describes such a file
 * as text that two runs can compare. The comparisons are small Python scripts run through
 * runPython(), with input on stdin and the answer on stdout. Failures are reported through return
 * values such as false, an empty string or -1, not test assertions. The state shared between calls
 * is the one-time registration and one temporary folder per process.
 */
#include "project_file_helpers.h"

#include "model/glyph/blockcopy.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovshape.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <mutex>
#include <sstream>

namespace projecttest {

// openFont() calls this itself, but save() and open() do not, so a test that starts by reading a
// project calls it first. Repeated calls, also from several threads, run the registration once.
void initStorage()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

// On failure out.package is already replaced while handle and impl keep their former values, so
// use them only after true.
bool openFont(const char* path, OpenedFont& out, uint32_t member)
{
    initStorage();
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    out.package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*out.package, &is, member, 0);
    ot::Parser::Settings s;
    s.featuresDecompile = true;
    // validate() runs only for a single font (member 0); a face inside a collection goes straight
    // to go().
    if ((!member && !parser.validate()) || !parser.go(s))
        return false;
    // The handle is built from a raw pointer, and out.package stays the owner. OpenedFont declares
    // package first, so the handle is destroyed before the package it refers to.
    out.handle = ovPackage(out.package.get());
    out.impl = packageImplOf(out.handle);
    return out.impl != nullptr;
}

// A collection header holds the tag, a version and a face count of four bytes each, then the
// big-endian face offsets, so the first offset sits in bytes 12 to 15. Bytes 00 00 01 0C give 268,
// which can be passed to openFont() as member.
uint32_t firstFaceOffset(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(16);
    if (head.size() < 16 || !head.startsWith("ttcf"))
        return 0;
    return uint32_t(uchar(head[12])) << 24 | uint32_t(uchar(head[13])) << 16 | uint32_t(uchar(head[14])) << 8 |
           uchar(head[15]);
}

// An unreadable file and an empty one both give an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces any former content; a short write counts as failure.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The root is created on the first call and removed when the process ends. Asking for the same
// name again empties that folder, so tests that need their files side by side use different names.
QString freshDir(const char* name)
{
    static QTemporaryDir root;
    const QString dir = root.path() + QLatin1Char('/') + QLatin1String(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// Hidden and system files are included so that a leftover temporary file with a dot name shows;
// subfolders are not listed.
QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

QByteArray hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper(); }

// StorageInfo gets 5 for JSON and 2 for binary, the same pairing open(), writeJson() and
// writeBinary() use. *why is overwritten after a successful save too, so judge by the return
// value.
bool save(const ovPackage& font, const QString& path, ovBlockPackageWriter::Format format, ProgressNotifier* notifier,
          QString* why)
{
    StorageInfo info(format == ovBlockPackageWriter::Json ? 5 : 2);
    ovBlockPackageWriter writer(path, 8, format, {},
                                ovBlockPackageWriter::WriteFont | ovBlockPackageWriter::WriteWorkspace);
    ProgressNotifier own;
    const bool ok = writer.go(font, &info, notifier ? notifier : &own, false);
    if (why)
        *why = writer.errorString();
    return ok;
}

// When keep is given, the read uses it and json has no effect, so the caller must construct keep
// with the number for the file's form. *why is touched only on failure.
ovPackage open(const QString& path, bool json, QString* why, StorageInfo* keep)
{
    StorageInfo own(json ? 5 : 2);
    StorageInfo* info = keep ? keep : &own;
    ovObject read;
    ovBINPackageReader reader(path);
    if (!reader.go(read, info)) {
        if (why)
            *why = reader.errorString();
        return ovPackage();
    }
    return ovPackage(read);
}

QByteArray writeBinary(const std::function<void(BlockWriter&)>& body)
{
    QByteArray out;
    StorageInfo s(2);
    BlockWriterYKC w(&out, &s, nullptr);
    body(w);
    return out;
}

// The body runs inside one outer dictionary opened and closed here, so it adds members and closes
// whatever it opens itself. The flush comes before the buffer is returned.
QByteArray writeJson(const std::function<void(BlockWriter&)>& body)
{
    QByteArray out;
    StorageInfo s(5);
    BlockWriterJSON w(&out, {}, &s, nullptr, false);
    w.dictCreate(0);
    body(w);
    w.dictClose();
    w.flush();
    return out;
}

// Sorting applies to keys at every depth, while arrays keep their order: {"b":1,"a":[2,1]} becomes
// {"a": [2, 1], "b": 1}.
QByteArray canonicalJson(const QByteArray& text)
{
    QByteArray out;
    if (runPython({QStringLiteral("-c"),
                   QStringLiteral("import json,sys; sys.stdout.write(json.dumps(json.load(sys.stdin), sort_keys=True))")},
                  &out, text) != 0)
        return QByteArray();
    return out;
}

// An empty result means no problem was found. A missing jq also ends there, leaving Python's
// verdict to stand alone.
std::string jsonProblem(const QByteArray& text)
{
    QByteArray out;
    if (runPython({QStringLiteral("-c"), QStringLiteral("import json,sys; json.load(sys.stdin)")}, &out, text) != 0)
        return "json module refuses the text";
    QProcess jq;
    // With -e, jq's exit code also depends on the value: a text that is just null or false exits
    // nonzero and is reported as refused.
    jq.start(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral(".")});
    if (!jq.waitForStarted(5000))
        return std::string();
    jq.write(text);
    jq.closeWriteChannel();
    if (!jq.waitForFinished(60000) || jq.exitCode() != 0)
        return "jq refuses the text";
    return std::string();
}

// Gives the program's exit code, or -1 when it does not start or crashes. *out receives stdout
// even after a nonzero exit, but stays untouched if the program never started; stderr is not
// passed on.
int runProgram(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // The scripts read stdin to its end, so without this close they would wait for more input.
    p.closeWriteChannel();
    p.waitForFinished(240000);
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int runPython(const QStringList& args, QByteArray* out, const QByteArray& input)
{
    return runProgram(QStringLiteral(ORVANTA_PYTHON), args, out, input);
}

QString toolPath(const char* name) { return QStringLiteral(ORVANTA_SOURCE_DIR "/tools/") + QLatin1String(name); }

void saveSeed(const char* kind, const QString& name, const QByteArray& bytes)
{
    const QString dir = QStringLiteral(ORVANTA_BINARY_DIR "/fuzz-seeds/") + QLatin1String(kind);
    QDir().mkpath(dir);
    writeAll(dir + QLatin1Char('/') + name, bytes);
}

// The font is built in memory first, so a writer failure leaves any file at path as it was.
QString generate(ts::Package* package, const QString& path)
{
    // Has to run before the writer, which reads the package these glyphs belong to. Glyphs without
    // a registered instance are left as they are.
    for (ts::Glyph* g : package->font->glyphs)
        if (ovGlyph::hasInstance(g->id))
            ovGlyph::instance(g->id).tsGlyph(true);
    std::stringstream out;
    ot::Writer w(*package, &out);
    ot::Writer::Settings s;
    s.glyphNames = 1;
    if (!w.go(s, false))
        return QString();
    std::ofstream os(path.toStdString(), std::ios::binary);
    os << out.str();
    return os ? path : QString();
}

QByteArray facts(const QString& font)
{
    QByteArray out;
    if (runPython({toolPath("font_facts.py"), font}, &out) != 0)
        return QByteArray();
    return out;
}

// Prints a line for each key of a whose value differs in b, not just the first. Dictionaries are
// narrowed to two differing entries, and lists to their lengths and two items from the first
// mismatch: [1,2,3] against [1,5,3] prints (3, [2, 3]) | (3, [5, 3]).
std::string factsDifference(const QByteArray& a, const QByteArray& b)
{
    QByteArray out;
    // The ===== line can divide the two texts because valid JSON cannot contain it: strings allow
    // no raw line break, and outside strings it is not JSON.
    runPython({QStringLiteral("-c"),
               QStringLiteral("import json,sys\n"
                              "a, b = (json.loads(x) for x in sys.stdin.read().split('\\n=====\\n'))\n"
                              "for k in sorted(a):\n"
                              "    if a[k] != b.get(k):\n"
                              "        x, y = a[k], b.get(k)\n"
                              "        if isinstance(x, dict):\n"
                              "            d = [n for n in x if x[n] != (y or {}).get(n)]\n"
                              "            x, y = {n: x[n] for n in d[:2]}, {n: (y or {}).get(n) for n in d[:2]}\n"
                              "        elif isinstance(x, list) and isinstance(y, list):\n"
                              "            i = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), "
                              "min(len(x), len(y)))\n"
                              "            x, y = (len(x), x[i:i + 2]), (len(y), y[i:i + 2])\n"
                              "        print(k, str(x)[:300], '|', str(y)[:300])\n")},
              &out, a + "\n=====\n" + b);
    return out.toStdString();
}

// The reference alone decides which glyphs are dropped, so pass both sides of a comparison through
// here with the same reference. Each remaining contour becomes the smallest of its rotations in
// both directions: on-curve points (0,0), (10,0), (0,10) turn into (0,0), (0,10), (10,0) from any
// start and either way round.
QByteArray factsWithoutKnownGaps(const QByteArray& facts, const QByteArray& reference,
                                 QMap<QString, QStringList>* left)
{
    QByteArray out;
    runPython({QStringLiteral("-c"),
               QStringLiteral("import json,sys\n"
                              "f, r = (json.loads(x) for x in sys.stdin.read().split('\\n=====\\n'))\n"
                              "def contourGap(o):\n"
                              "    if not o or o[0] == 'composite' or len(o) != 3:\n"
                              "        return False\n"
                              "    start = 0\n"
                              "    for end in o[1]:\n"
                              "        flags = o[2][start:end + 1]\n"
                              "        if len(flags) == 1 or not any(flags):\n"
                              "            return True\n"
                              "        start = end + 1\n"
                              "    return False\n"
                              "outlines = r['outlines']\n"
                              "composite = sorted(n for n, o in outlines.items() if o and o[0] == 'composite')\n"
                              "contour = sorted(n for n, o in outlines.items() if contourGap(o))\n"
                              "for n in composite + contour:\n"
                              "    f['outlines'].pop(n, None)\n"
                              "def canonical(o):\n"
                              "    if not o or o[0] == 'composite' or len(o) != 3:\n"
                              "        return o\n"
                              "    out, start = [], 0\n"
                              "    for end in o[1]:\n"
                              "        c = [(p[0], p[1], fl) for p, fl in zip(o[0][start:end + 1], o[2][start:end + 1])]\n"
                              "        r = c[::-1]\n"
                              "        out.append(min(min(c[i:] + c[:i], r[i:] + r[:i]) for i in range(len(c))))\n"
                              "        start = end + 1\n"
                              "    return out\n"
                              "f['outlines'] = {n: canonical(o) for n, o in f['outlines'].items()}\n"
                              "f['head'] = f['head'][:2]\n"
                              "print(' '.join(composite))\n"
                              "print(' '.join(contour))\n"
                              "print(json.dumps(f, sort_keys=True))\n")},
              &out, facts + "\n=====\n" + reference);
    // The script prints three lines: composite names, contour names, then the JSON. Fewer means it
    // failed, and *left is then not touched.
    const QList<QByteArray> lines = out.split('\n');
    if (lines.size() < 3)
        return QByteArray();
    if (left) {
        (*left)[QStringLiteral("composite")] = QString::fromUtf8(lines[0]).split(QLatin1Char(' '), QString::SkipEmptyParts);
        (*left)[QStringLiteral("contour")] = QString::fromUtf8(lines[1]).split(QLatin1Char(' '), QString::SkipEmptyParts);
    }
    return lines[2];
}

// A handle without a package or font gives an empty list.
QList<ovGlyph> glyphsOf(const ovPackage& font)
{
    QList<ovGlyph> out;
    PackageImpl* impl = packageImplOf(font);
    if (!impl || !impl->package || !impl->package->font)
        return out;
    for (ts::Glyph* g : impl->package->font->glyphs)
        out << ovGlyph(g, impl->package);
    return out;
}

void addShiftedSecondLayers(const ovPackage& font)
{
    int i = 0;
    for (const ovGlyph& g : glyphsOf(font)) {
        // The counter advances only for valid glyphs, because an invalid one ends the test early.
        // With 25 valid glyphs, numbers 0, 10 and 20 are picked.
        if (!g.isValid() || i++ % 10 != 0)
            continue;
        const ovLayer first = g.activeLayer(true);
        if (!first.isValid())
            continue;
        ovLayer second = ovLayer::createInstance();
        second.setName(QStringLiteral("Bold"));
        // The added 40 is twice the shift of 20 below, so an advance of 500 becomes 540 with the
        // extra width split evenly between both sides.
        second.setAdvanceWidth(first.advanceWidth() + 40);
        for (const ovShape& s : first.shapes()) {
            ovShape copy(copyThroughBlocks(s));
            copy.setTransform(QTransform::fromTranslate(20, 0), true);
            second.addShape(copy);
        }
        g.d()->addLayer(second, false, false, false);
    }
}

} // namespace projecttest
