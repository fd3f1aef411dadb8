// The feature-file compiler over fontTools' feaLib, run in the embedded interpreter. feaLib parses
// and builds; the glyph source, the missing-glyph ids, the include search, the messages and the
// error lines stay ours, so the results do not depend on what feaLib would look up by itself.
#include "tessaron/opentype/FeaCompiler.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/support/EmbeddedPython.h"
#include "tessaron/support/FileSystem.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace {

// feaLib's parser with the lexer swapped for one whose includes go through our search, and with
// glyph names checked against our glyph source: a name the source lacks is handed to C++, which
// gives it an id after the source instead of failing the parse.
const char* const kGlue = R"PY(
import io
import logging
from fontTools.feaLib import ast
from fontTools.feaLib.builder import Builder
from fontTools.feaLib.error import FeatureLibError
from fontTools.feaLib.lexer import IncludingLexer, Lexer
from fontTools.feaLib.parser import Parser
from fontTools.otlLib.maxContextCalc import maxCtxFont
from fontTools.ttLib import TTFont, newTable


class _Refused(Exception):
    def __init__(self, name, location):
        Exception.__init__(self, name)
        self.name = name
        self.location = location


class _Lexer(IncludingLexer):
    def __init__(self, text, resolve):
        self.lexers_ = [Lexer(text, "features")]
        self.featurefilepath = None
        self.includeDir = None
        self.resolve_ = resolve

    def __next__(self):
        while self.lexers_:
            lexer = self.lexers_[-1]
            try:
                token_type, token, location = next(lexer)
            except StopIteration:
                self.lexers_.pop()
                continue
            if token_type is Lexer.NAME and token == "include":
                fname_type, fname_token, fname_location = lexer.next()
                if fname_type is not Lexer.FILENAME:
                    raise FeatureLibError("Expected file name", fname_location)
                if len(self.lexers_) >= 5:
                    raise FeatureLibError("Too many recursive includes", fname_location)
                found = self.resolve_(fname_token)
                if found is None:
                    raise _Refused(fname_token, fname_location)
                self.lexers_.append(Lexer(found[1], found[0]))
            else:
                return (token_type, token, location)
        raise StopIteration()


class _Parser(Parser):
    def __init__(self, text, names, resolve, alternative, no_glyph):
        Parser.__init__(self, io.StringIO(""), names, followIncludes=False)
        self.alternative_ = alternative
        self.no_glyph_ = no_glyph
        self.extra_ = {}
        self.lexer_ = _Lexer(text, resolve)
        self.next_token_type_, self.next_token_ = (None, None)
        self.cur_comments_ = []
        self.next_token_location_ = None
        self.advance_lexer_(comments=True)

    def expect_glyph_(self):
        name = Parser.expect_glyph_(self)
        if name in self.glyphNames_ or name in self.extra_:
            return name
        other = self.alternative_(name)
        return name if other is None else other

    def check_glyph_name_in_glyph_set(self, *names):
        for name in names:
            if name not in self.glyphNames_ and name not in self.extra_:
                self.no_glyph_(name)
                self.extra_[name] = len(self.extra_)


class _Sink(logging.Handler):
    def __init__(self, report):
        logging.Handler.__init__(self)
        self.report_ = report

    def emit(self, record):
        level = record.levelno
        severity = 0 if level < logging.WARNING else 1 if level < logging.ERROR else 2
        self.report_(severity, record.getMessage())


def _error(kind, message, location):
    if location is None:
        return {"kind": kind, "message": message, "file": "features", "line": 0}
    return {"kind": kind, "message": message, "file": location.file or "features",
            "line": location.line or 0}


def _classes(doc, index):
    found = {}

    def walk(statements):
        for s in statements:
            if isinstance(s, ast.GlyphClassDefinition):
                ids = found.setdefault(s.name, [])
                for g in s.glyphSet():
                    i = index.get(g)
                    if i is not None:
                        ids.append(i)
            inner = getattr(s, "statements", None)
            if isinstance(inner, list):
                walk(inner)

    walk(doc.statements)
    return found


def _max_context(order, tables):
    # Read back from the compiled bytes: lookups built with useExtension are wrapped only then.
    if "GSUB" not in tables and "GPOS" not in tables:
        return 0
    font = TTFont()
    font.setGlyphOrder(order)
    for tag in ("GSUB", "GPOS"):
        if tag in tables:
            table = newTable(tag)
            table.decompile(tables[tag], font)
            font[tag] = table
    return maxCtxFont(font)


def compile(text, names, make_tables, resolve, alternative, no_glyph, report):
    logger = logging.getLogger("fontTools")
    sink = _Sink(report)
    propagate = logger.propagate
    logger.addHandler(sink)
    logger.propagate = False
    try:
        try:
            parser = _Parser(text, names, resolve, alternative, no_glyph)
            doc = parser.parse()
        except _Refused as e:
            return {"error": _error("include", e.name, e.location)}
        except FeatureLibError as e:
            return {"error": _error("fatal", str(e.args[0]) if e.args else str(e), e.location)}
        order = list(names) + sorted(parser.extra_, key=parser.extra_.get)
        index = {}
        for i, n in enumerate(order):
            index.setdefault(n, i)
        result = {"classes": _classes(doc, index)}
        if not make_tables:
            return result
        font = TTFont()
        font.setGlyphOrder(order)
        try:
            Builder(font, doc).build(tables=("GSUB", "GPOS", "GDEF", "name"))
        except FeatureLibError as e:
            return {"error": _error("fatal", str(e.args[0]) if e.args else str(e), e.location)}
        tables = {}
        for tag in ("GSUB", "GPOS", "GDEF", "name"):
            if tag in font:
                tables[tag] = bytes(font[tag].compile(font))
        result["tables"] = tables
        result["maxContext"] = _max_context(order, tables)
        return result
    finally:
        logger.removeHandler(sink)
        logger.propagate = propagate
)PY";

// The compiler's process-wide state (the interpreter's module, the logging handlers it installs)
// allows one compile at a time.
std::mutex& compileMutex()
{
    // A function-local static is built on first use, and C++ guarantees that this happens once
    // even when several threads arrive together.
    static std::mutex m;
    return m;
}

// Messages are formatted into a fixed buffer of 136 bytes: what does not fit is cut off.
std::string formatBounded(const char* format, ...)
{
    // vsnprintf stores at most 135 characters and the ending zero. For longer text it still
    // returns the full length, so only a negative result counts as a failure.
    char buffer[136];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

std::string folderOf(const std::string& path)
{
    std::string dir, base;
    ts::relative_dir_base_split(path, dir, base);
    return dir;
}

std::string withSeparator(const std::string& folder)
{
    // An empty folder stays empty; adding a slash would turn a relative name into one at the root
    // of the file system.
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder;
    return folder + "/";
}

std::string canonical(const std::string& path)
{
    // Given a null buffer, realpath allocates the result, which has to be released with free. It
    // resolves links and needs an existing path, so an empty return means that the path could not
    // be resolved.
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r)
        return std::string();
    std::string out(r);
    std::free(r);
    return out;
}

bool isUnder(const std::string& path, const std::string& root)
{
    // Only paths strictly below the root count. The size check also guarantees that the character
    // after the prefix exists when it is read below.
    if (root.empty() || path.size() <= root.size())
        return false;
    // This root already ends in its separator, so the general test would look for a second one:
    // for "/a" it would find 'a' at index 1 and fail.
    if (root == "/")
        return path[0] == '/';
    // The slash after the prefix matters: without that test "/fonts2/a.fea" would pass as lying
    // under "/fonts".
    return path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Splits the name at both kinds of separator and looks for a step that is exactly "..", so
// "a/../b.fea" is caught while "a..b.fea" is not.
bool hasParentStep(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        // After the last step end equals the size, so start moves one past it and the loop ends.
        start = end + 1;
    }
    return false;
}

} // namespace

// Does the work behind FeaCompiler. It holds the glyph source, the include folders and the
// results, and its methods serve as the callbacks that the Python glue calls while parsing. A
// compile fills the result fields and the accessors of FeaCompiler read them afterwards. init has
// to run first, since it registers the font's own folder.
class FeaCompilerImpl {
public:
    // The object that owns and deletes this one. Messages of a compile go out through its
    // messageFunction, which forwards to the one here.
    FeaCompiler* owner = nullptr;
    // Borrowed from the caller and set anew by each compile. Null means that only errors are kept,
    // in the application log.
    std::ostream* messages = nullptr;
    std::string fontPath;
    bool useAlternativeNames = true;
    // Where includes are searched, in this order. The list grows during a compile, as each
    // included file adds its own folder.
    std::list<std::string> feaFolders;
    // The folders includes may come from: the font's folder and the configured ones.
    std::list<std::string> includeRoots;
    std::string currentFileName;
    std::istream* mainInput = nullptr;
    std::list<std::string> missingGlyphNames;
    // The three glyph sources are borrowed, not owned, and must stay alive while compile reads
    // them. sourceNames takes the first one that is set, in the order of declaration.
    const std::vector<std::string>* glyphNames = nullptr;
    const std::vector<ts::Glyph*>* glyphVector = nullptr;
    const std::list<ts::Glyph*>* glyphList = nullptr;
    int glyphCount = 0;
    // Taken off the fatal line before it is reported, for input with extra lines in front of the
    // caller's text.
    int lineOffset = 0;
    // The line as feaLib counts it, with the offset still in it; 0 when the error has no location.
    int fatalLine = 0;
    int maxContextValue = 0;
    std::string fatalFile;
    // Raw table data, not text: the strings may contain zero bytes, so their size has to be used.
    std::string gposBytes, gsubBytes, gdefBytes, nameBytes;
    // The ids are positions in the glyph source, with missing glyphs numbered on after it: with 3
    // source names the first missing glyph gets id 3.
    std::vector<std::pair<std::string, std::vector<int>>> namedClasses;

    explicit FeaCompilerImpl(FeaCompiler* o) : owner(o) {}
    virtual ~FeaCompilerImpl() = default;

    void init(const std::string& path)
    {
        const std::string dir = folderOf(path);
        // An empty folder may be stored here, as the search skips it, but it is kept out of the
        // roots.
        feaFolders.push_back(dir);
        if (!dir.empty())
            includeRoots.push_back(dir);
        gposBytes.clear();
        gsubBytes.clear();
        gdefBytes.clear();
        nameBytes.clear();
        glyphCount = 0;
        fontPath = path;
        useAlternativeNames = true;
        glyphNames = nullptr;
        glyphVector = nullptr;
        glyphList = nullptr;
        missingGlyphNames.clear();
        lineOffset = 0;
        fatalLine = 0;
        fatalFile.clear();
        maxContextValue = 0;
        currentFileName.clear();
    }

    void addFeaFolder(const std::string& folder)
    {
        // A folder already listed keeps its earlier place in the search order.
        for (const std::string& f : feaFolders)
            if (f == folder)
                return;
        feaFolders.push_back(folder);
    }

    void addIncludeRoot(const std::string& folder)
    {
        // A configured folder is both searched and accepted as a root. The folder of an included
        // file goes through addFeaFolder alone, so an include can widen where names are looked up
        // but not which files may be read.
        addFeaFolder(folder);
        if (folder.empty())
            return;
        for (const std::string& f : includeRoots)
            if (f == folder)
                return;
        includeRoots.push_back(folder);
    }

    // Severities 0 to 3 pick a tag, and other values get none. Severities 2 and 3 also reach the
    // application log, whether or not the caller gave a stream. Empty text is dropped.
    virtual bool messageFunction(const std::string& text, int severity)
    {
        if (text.empty())
            return true;
        static const char* const tags[] = {"[N] ", "[W] ", "[E] ", "[F] "};
        const std::string line = (severity >= 0 && severity <= 3 ? tags[severity] : "") + text;
        if (severity == 2 || severity == 3)
            ts::eLog << "FEA compiler error: " << line << std::endl;
        if (messages) {
            *messages << line << '\n';
            messages->flush();
        }
        return true;
    }

    // Reports the stored error position and then leaves by throwing, so control does not come back
    // to compile's normal path.
    virtual void fatal()
    {
        int n = fatalLine - lineOffset;
        if (n < 0)
            n = 0;
        owner->messageFunction("Fatal error in font \"" + fontPath + "\" in file \"" + fatalFile + "\" at line " +
                                   std::to_string(n),
                               3);
        throw FeaCompilerException(1, std::string(), n);
    }

    // Turns the name of an include into a path that can be opened, or an empty string when the
    // name is refused or nothing suitable is found. The first folder whose file exists and
    // resolves to a place under a root wins.
    std::string findFeatInclFile(const std::string& name) const
    {
        // Only names relative to a searched folder are accepted. Absolute names and those with a
        // parent step are turned away before the disk is touched.
        if (name.empty() || name[0] == '/' || name[0] == '\\' || hasParentStep(name))
            return std::string();
        if (name.size() > 1 && name[1] == ':')
            return std::string(); // a drive letter
        // The roots are resolved like the file itself, since comparing a resolved path with one
        // that still contains links would fail. A root that does not exist resolves to nothing and
        // is dropped.
        std::vector<std::string> roots;
        for (const std::string& r : includeRoots) {
            const std::string c = canonical(r);
            if (!c.empty())
                roots.push_back(c);
        }
        for (const std::string& folder : feaFolders) {
            // Joined to an empty folder, the name would be looked up in the process's working
            // directory.
            if (folder.empty())
                continue;
            const std::string candidate = withSeparator(folder) + name;
            if (!ts::fileExists(candidate))
                continue;
            // A link inside a folder may point anywhere: the file itself must lie under a root.
            const std::string real = canonical(candidate);
            // A file that lies under no root does not end the search; the next folder is tried. On
            // success the joined path is returned rather than the resolved one, so error messages
            // show the folder as it was configured.
            for (const std::string& root : roots)
                if (isUnder(real, root))
                    return candidate;
        }
        return std::string();
    }

    // Called by the glue's lexer at each include statement. None makes the glue stop with an error
    // of kind "include"; otherwise it expects a list with the path first and the text second.
    ts::PyValue resolveInclude(const std::string& name)
    {
        const std::string path = findFeatInclFile(name);
        if (path.empty())
            return ts::PyValue::none();
        std::fstream in;
        // Binary mode hands the bytes to the lexer unchanged, without translated line ends.
        ts::open_fstream(in, path, std::ios::in | std::ios::binary);
        if (!in)
            return ts::PyValue::none();
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        currentFileName = path;
        // Files it includes are looked for next to it.
        addFeaFolder(folderOf(path));
        return ts::PyValue::list({ts::PyValue::str(path), ts::PyValue::str(text)});
    }

    // The first alternative name of the glyph-name table (with the name's suffix) that the glyph
    // source holds, or none.
    ts::PyValue alternative(const std::string& name, const std::unordered_map<std::string, int>& index) const
    {
        // The glue asks only for names that are neither in the glyph source nor already noted as
        // missing. None lets it go on with the name as written, which then counts as missing.
        if (!useAlternativeNames || name.empty())
            return ts::PyValue::none();
        std::list<std::string> names;
        std::string suffix;
        if (!ts::Nametable::T.getAlternativeNames(name, names, &suffix))
            return ts::PyValue::none();
        // When the source holds several alternatives, the order of the table's list decides.
        for (const std::string& n : names)
            if (index.count(n + suffix))
                return ts::PyValue::str(n + suffix);
        return ts::PyValue::none();
    }

    // Warns once per name and records it. The order of the list matters: the glue numbers its
    // extra glyphs in the order it reports them, so the first entry has id glyphCount and the next
    // glyphCount + 1.
    void noGlyph(const std::string& name)
    {
        for (const std::string& m : missingGlyphNames)
            if (m == name)
                return;
        owner->messageFunction(formatBounded("Missing glyph: %s", name.c_str()), 1);
        missingGlyphNames.push_back(name);
    }

    bool sourceNames(std::vector<std::string>& names) const
    {
        if (glyphNames) {
            names = *glyphNames;
            return true;
        }
        if (glyphVector) {
            // A null glyph yields an empty name instead of being skipped, because the position in
            // the list is the glyph id and a gap would shift the ids after it.
            for (const ts::Glyph* g : *glyphVector)
                names.push_back(g ? g->name : std::string());
            return true;
        }
        if (glyphList) {
            for (const ts::Glyph* g : *glyphList)
                names.push_back(g ? g->name : std::string());
            return true;
        }
        return false;
    }

    // Returns 0 on success and -1 when there is no glyph source or no input. Other failures leave
    // as FeaCompilerException, with 1 as its first argument for an error in the feature code and 0
    // for a failure around it.
    int compile(unsigned, std::istream* fea, std::ostream* sink, bool makeTables, int offset)
    {
        // Held for the whole compile, including the callbacks. std::mutex is not recursive, so a
        // callback must not start another compile on the same thread.
        std::lock_guard<std::mutex> one(compileMutex());
        lineOffset = offset;
        messages = sink;
        std::vector<std::string> names;
        if (!sourceNames(names) || !fea)
            return -1;
        // The state has to be cleared before the seek: a stream that was read to its end earlier
        // carries the fail bit, and seekg would then do nothing.
        fea->clear();
        fea->seekg(0);
        mainInput = fea;
        currentFileName = "features";
        glyphCount = static_cast<int>(names.size());
        // A compile for the classes alone leaves the bytes of an earlier one in place.
        if (makeTables) {
            gsubBytes.clear();
            gposBytes.clear();
            gdefBytes.clear();
            nameBytes.clear();
        }
        // These three are reset in either mode, because parsing alone already yields missing names
        // and classes.
        missingGlyphNames.clear();
        namedClasses.clear();
        maxContextValue = 0;
        const std::string text((std::istreambuf_iterator<char>(*fea)), std::istreambuf_iterator<char>());
        try {
            std::unordered_map<std::string, int> index;
            std::vector<ts::PyValue> nameValues;
            nameValues.reserve(names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                // emplace keeps the first position of a repeated name, as setdefault does in the
                // glue.
                index.emplace(names[i], static_cast<int>(i));
                nameValues.push_back(ts::PyValue::str(names[i]));
            }
            // The order must match the parameters of compile in the glue. The callbacks hold this
            // object and, in one case, the local index, which is sound because the glue uses them
            // only until it returns: its log handler is removed in the finally block.
            const std::vector<ts::PyValue> args = {
                ts::PyValue::str(text),
                ts::PyValue::list(std::move(nameValues)),
                ts::PyValue::of(makeTables),
                ts::PyValue::function([this](const std::vector<ts::PyValue>& a) {
                    // A call without arguments becomes an empty name, which findFeatInclFile
                    // refuses.
                    return resolveInclude(a.empty() ? std::string() : a[0].asText());
                }),
                ts::PyValue::function([this, &index](const std::vector<ts::PyValue>& a) {
                    return alternative(a.empty() ? std::string() : a[0].asText(), index);
                }),
                ts::PyValue::function([this](const std::vector<ts::PyValue>& a) {
                    if (!a.empty())
                        noGlyph(a[0].asText());
                    return ts::PyValue::none();
                }),
                ts::PyValue::function([this](const std::vector<ts::PyValue>& a) {
                    // The glue's log handler sends severities 0 to 2, so feaLib's own log output
                    // is not tagged as fatal.
                    if (a.size() >= 2)
                        owner->messageFunction(a[1].asText(), static_cast<int>(a[0].asInt()));
                    return ts::PyValue::none();
                }),
            };
            const ts::PyValue result = ts::EmbeddedPython::call("orvanta_fea_compiler", kGlue, "compile", args);
            // The glue catches errors in the feature code and returns them as a value. A Python
            // exception leaving the call therefore means that something else went wrong.
            if (const ts::PyValue* error = result.get("error")) {
                const ts::PyValue* kind = error->get("kind");
                const ts::PyValue* message = error->get("message");
                const ts::PyValue* file = error->get("file");
                const ts::PyValue* line = error->get("line");
                fatalFile = file ? file->asText() : std::string("features");
                const long long l = line ? line->asInt() : 0;
                // Python integers have no upper limit, so the line is capped before the narrowing
                // cast.
                fatalLine = l > INT_MAX ? INT_MAX : static_cast<int>(l);
                const std::string what = message ? message->asText() : std::string();
                // For an include, the text is just the file name and the message is built around
                // it. In other cases it is feaLib's message, put after the file and line.
                if (kind && kind->asText() == "include")
                    owner->messageFunction(formatBounded("feature file %s is not accessible\n", what.c_str()), 3);
                else
                    owner->messageFunction(fatalFile + " [" + std::to_string(fatalLine) + "] " + what, 2);
                // Throws, so nothing below runs on a result that holds only an error.
                owner->fatal();
            }
            if (const ts::PyValue* classes = result.get("classes"))
                for (const auto& c : classes->entries) {
                    // At most 8192 classes are kept; further ones are dropped without a message.
                    if (namedClasses.size() >= 8192)
                        break;
                    std::vector<int> ids;
                    for (const ts::PyValue& id : c.second.items)
                        ids.push_back(static_cast<int>(id.asInt()));
                    namedClasses.emplace_back(c.first, std::move(ids));
                }
            // The glue stops before building in this case, so the result holds nothing but the
            // classes.
            if (!makeTables)
                return 0;
            // A table that feaLib did not produce is absent here, and its string stays empty from
            // the clearing above.
            if (const ts::PyValue* tables = result.get("tables")) {
                if (const ts::PyValue* t = tables->get("GSUB"))
                    gsubBytes = t->asText();
                if (const ts::PyValue* t = tables->get("GPOS"))
                    gposBytes = t->asText();
                if (const ts::PyValue* t = tables->get("GDEF"))
                    gdefBytes = t->asText();
                if (const ts::PyValue* t = tables->get("name"))
                    nameBytes = t->asText();
            }
            // The glue gives 0 when there is neither a GSUB nor a GPOS table.
            if (const ts::PyValue* m = result.get("maxContext"))
                maxContextValue = static_cast<int>(m->asInt());
            return 0;
        } catch (const FeaCompilerException&) {
            // Raised by fatal above. It is passed on as it is, since the catch-all below would
            // replace its line number with -1.
            throw;
        } catch (const ts::PythonException& e) {
            // The exception type and message go to the log alone, as the exception thrown next
            // does not carry them.
            ts::eLog << "FEA compiler error: [E] " << e.type << ": " << e.message << std::endl;
            throw FeaCompilerException(0, std::string(), -1);
        } catch (...) {
            // Turns whatever else escapes, such as a failed allocation, into the one exception
            // type that callers have to handle.
            throw FeaCompilerException(0, std::string(), -1);
        }
    }
};

FeaCompiler::FeaCompiler(const std::string& fontPath) : impl(new FeaCompilerImpl(this)) { impl->init(fontPath); }

FeaCompiler::FeaCompiler(const std::string& fontPath, const std::list<std::string>& feaFolders)
    : impl(new FeaCompilerImpl(this))
{
    // Registering the font's folder first puts it ahead of the configured folders in the search.
    impl->init(fontPath);
    for (const std::string& f : feaFolders)
        impl->addIncludeRoot(f);
}

// The implementation's destructor is virtual, so a derived one would also be destroyed completely
// through this pointer.
FeaCompiler::~FeaCompiler() { delete impl; }

// Messages from the glue, missing glyphs and errors all pass through here on their way to the log
// and the stream.
bool FeaCompiler::messageFunction(const std::string& text, int severity)
{
    return impl->messageFunction(text, severity);
}

void FeaCompiler::fatal() { impl->fatal(); }

// Adds to the folders already known rather than replacing them.
void FeaCompiler::setFeaFolders(const std::list<std::string>& folders)
{
    for (const std::string& f : folders)
        impl->addIncludeRoot(f);
}

int FeaCompiler::compile(unsigned flags, const std::vector<std::string>& glyphNames, std::istream* fea,
                         std::ostream* messages, bool makeTables, int lineOffset)
{
    // Only the address is stored, and the names are copied at the start of the compile.
    impl->glyphNames = &glyphNames;
    return impl->compile(flags, fea, messages, makeTables, lineOffset);
}

int FeaCompiler::compile(unsigned flags, const std::vector<ts::Glyph*>* glyphs, std::istream* fea,
                         std::ostream* messages, bool makeTables, int lineOffset)
{
    // Null keeps the source set by an earlier call; when there is none, compile returns -1.
    if (glyphs)
        impl->glyphVector = glyphs;
    return impl->compile(flags, fea, messages, makeTables, lineOffset);
}

int FeaCompiler::compile(unsigned flags, const std::list<ts::Glyph*>& glyphs, std::istream* fea,
                         std::ostream* messages, bool makeTables, int lineOffset)
{
    impl->glyphList = &glyphs;
    return impl->compile(flags, fea, messages, makeTables, lineOffset);
}

// The reference points into the implementation, so it lasts as long as the compiler, and its
// contents change with the next compile that builds tables.
const std::string& FeaCompiler::GSUB() const { return impl->gsubBytes; }
const std::string& FeaCompiler::GPOS() const { return impl->gposBytes; }
const std::string& FeaCompiler::GDEF() const { return impl->gdefBytes; }
const std::string& FeaCompiler::NAME() const { return impl->nameBytes; }
const std::list<std::string>& FeaCompiler::missingGlyphs() const { return impl->missingGlyphNames; }
int FeaCompiler::maxContext() const { return impl->maxContextValue; }
// Still includes the line offset, unlike the line in the fatal message and in the exception.
int FeaCompiler::fatalLineNum() const { return impl->fatalLine; }
const std::string& FeaCompiler::fatalFileName() const { return impl->fatalFile; }

void FeaCompiler::getNamedGlyphClasses(std::map<std::string, std::list<int>>& classes) const
{
    // Appends to whatever the map already holds, so a name present before the call keeps its ids
    // in front. Ids from the size of the glyph source upward stand for the entries of
    // missingGlyphs, in order.
    for (const auto& c : impl->namedClasses) {
        std::list<int>& ids = classes[c.first];
        ids.insert(ids.end(), c.second.begin(), c.second.end());
    }
}

// Uses the same search as an include statement, including the folders that files included by
// earlier compiles have added.
std::string FeaCompiler::findFeatInclFile(const std::string& name) const { return impl->findFeatInclFile(name); }
