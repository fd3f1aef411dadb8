// The autohinting library's calls over psautohint: the outline goes to it as "bez" text with the
// font information as "key value" lines, and its answer (the outline with hint sets and
// hint-replacement blocks) is read back into the walk that the calls report.
#include "tessaron/hinting/AcLibrary.h"

#include <dlfcn.h>
#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// psautohint's C interface (libpsautohint, built into its Python extension module).
struct ACBuffer;
typedef int (*AutoHintStringFn)(const char* bez, const char* fontInfo, ACBuffer* out, int allowEdit,
                                int allowHintSub, int roundCoords);
typedef ACBuffer* (*ACBufferNewFn)(size_t size);
typedef void (*ACBufferFreeFn)(ACBuffer* buffer);
typedef void (*ACBufferReadFn)(ACBuffer* buffer, char** data, size_t* length);
typedef void (*SetReportFn)(AC_REPORTFUNCPTR callback);

struct Psautohint {
    AutoHintStringFn autoHintString = nullptr;
    ACBufferNewFn bufferNew = nullptr;
    ACBufferFreeFn bufferFree = nullptr;
    ACBufferReadFn bufferRead = nullptr;
    SetReportFn setReport = nullptr;
    bool loaded = false;
};

// The module is a Python extension whose wrapper functions need the interpreter's symbols; the C
// entry points do not call them, so the interpreter library is loaded (never started) only to let
// the module resolve. ORVANTA_PSAUTOHINT may name the module file.
const Psautohint& library() {
    // Filled once, on the first call, and shared after that. An early return leaves `loaded` false
    // for the rest of the process, because the lookup is not tried again.
    static Psautohint lib;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string path;
        if (const char* env = std::getenv("ORVANTA_PSAUTOHINT"))
            path = env;
        if (path.empty()) {
            glob_t g;
            if (::glob("/usr/lib/python3/dist-packages/psautohint/_psautohint*.so", 0, nullptr, &g) == 0 &&
                g.gl_pathc > 0)
                path = g.gl_pathv[0];
            ::globfree(&g);
        }
        if (path.empty())
            return;
        // "...cpython-311-..." belongs to libpython3.11.
        const size_t tag = path.find("cpython-3");
        if (tag != std::string::npos) {
            // The tag is nine characters long, so the digits start at tag + 9: "cpython-311-"
            // yields "11" and then "libpython3.11.so.1.0". A path without the tag skips this step
            // and is opened directly.
            const std::string minor = path.substr(tag + 9, path.find('-', tag + 9) - (tag + 9));
            const std::string python = "libpython3." + minor + ".so.1.0";
            if (!::dlopen(python.c_str(), RTLD_LAZY | RTLD_GLOBAL))
                return;
        }
        // Opened after the interpreter library, whose RTLD_GLOBAL symbols it resolves against. The
        // handle is not closed, as the function pointers stay in use.
        void* h = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!h)
            return;
        lib.autoHintString = reinterpret_cast<AutoHintStringFn>(::dlsym(h, "AutoHintString"));
        lib.bufferNew = reinterpret_cast<ACBufferNewFn>(::dlsym(h, "ACBufferNew"));
        lib.bufferFree = reinterpret_cast<ACBufferFreeFn>(::dlsym(h, "ACBufferFree"));
        lib.bufferRead = reinterpret_cast<ACBufferReadFn>(::dlsym(h, "ACBufferRead"));
        lib.setReport = reinterpret_cast<SetReportFn>(::dlsym(h, "AC_SetReportCB"));
        lib.loaded = lib.autoHintString && lib.bufferNew && lib.bufferFree && lib.bufferRead;
    });
    return lib;
}

// One step of an outline, with its points stored as x, y pairs from p[0] on: a move or line fills
// two values, a curve six. Unfilled values stay 0, and a default element is the start marker.
struct Element {
    int type = AC_PathStart;
    int64_t p[6] = {0, 0, 0, 0, 0, 0};
    // The hint set that takes effect at this element, when one does.
    std::vector<AC_HintRecord> set;
};

// `fontInfo` is a list of pairs, so the lines given to the hinter keep the order in which keys
// were first set. `outline` is what the caller feeds, `result` what the last successful run gave
// back.
struct State {
    std::vector<std::pair<std::string, std::string>> fontInfo;
    std::vector<Element> outline;
    std::vector<Element> result;
    AC_REPORTFUNCPTR report = nullptr;
    AC_ERRORPROC errorProc = nullptr;
};

// One state serves the whole process, so a glyph has to be fed, run and walked before the next one
// is started.
State& state() {
    static State s;
    return s;
}

std::mutex& runLock() {
    static std::mutex m;
    return m;
}

void silent(char*) {}

// Writes operands before the operator, as in "10 20 mt" for a move to (10, 20). A null or empty
// name becomes "glyph"; a start element writes nothing.
std::string bezOf(const std::vector<Element>& outline, const char* name) {
    std::ostringstream out;
    out << "% " << (name && *name ? name : "glyph") << "\nsc\n";
    for (const Element& e : outline) {
        switch (e.type) {
        case AC_PathMove:
            out << e.p[0] << ' ' << e.p[1] << " mt\n";
            break;
        case AC_PathLine:
            out << e.p[0] << ' ' << e.p[1] << " dt\n";
            break;
        case AC_PathCurve:
            out << e.p[0] << ' ' << e.p[1] << ' ' << e.p[2] << ' ' << e.p[3] << ' ' << e.p[4] << ' ' << e.p[5]
                << " ct\n";
            break;
        case AC_PathClose:
            out << "cp\n";
            break;
        default:
            break;
        }
    }
    out << "ed\n";
    return out.str();
}

// Reads the hinter's answer: hints before "sc" are the first set; a "beginsubr snc" ... "endsubr
// enc" block names the next set, which "newcolors" puts on the path element that follows.
bool parseResult(const std::string& text, std::vector<Element>& result) {
    result.clear();
    result.emplace_back(); // the start
    std::vector<AC_HintRecord> pending;
    bool havePending = false, first = true;
    // Words that are not operators collect here until an operator reads them from the back; the
    // list is then emptied, so operands do not carry over to the next operator.
    std::vector<std::string> operands;
    std::istringstream lines(text);
    std::string line;
    auto addHint = [&](bool vertical) {
        if (operands.size() < 2)
            return false;
        AC_HintRecord r{};
        r.vertical = vertical ? 1 : 0;
        r.position = std::strtoll(operands[operands.size() - 2].c_str(), nullptr, 10);
        r.width = std::strtoll(operands.back().c_str(), nullptr, 10);
        pending.push_back(r);
        havePending = true;
        return true;
    };
    auto attach = [&](Element& e) {
        if (!havePending)
            return;
        if (!pending.empty()) {
            // The size of the set goes into its first record alone and is capped at what int16_t
            // holds. `changed` is 0 for the first set and 1 for later ones, with no comparison of
            // their hints.
            pending.front().count = static_cast<int16_t>(std::min<size_t>(pending.size(), 32767));
            pending.front().changed = first ? 0 : 1;
        }
        e.set = std::move(pending);
        pending.clear();
        havePending = false;
        first = false;
    };
    bool inPath = false, waitingForElement = false;
    while (std::getline(lines, line)) {
        const size_t comment = line.find('%');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            if (w == "rb" || w == "ry") {
                if (!addHint(w == "ry"))
                    return false;
            } else if (w == "sc") {
                inPath = true;
                attach(result.front());
            } else if (w == "beginsubr" || w == "snc" || w == "endsubr" || w == "enc") {
                // The block only frames the hints of the next set.
            } else if (w == "newcolors") {
                // The set is held back here, because the element it belongs to has not been read
                // yet.
                waitingForElement = true;
            } else if (w == "mt" || w == "dt" || w == "ct" || w == "cp") {
                if (!inPath)
                    return false;
                Element e;
                // A curve needs six numbers, a move or line two and a close none. Taking the last
                // `need` operands keeps their order, x before y.
                const size_t need = w == "ct" ? 6 : w == "cp" ? 0 : 2;
                if (operands.size() < need)
                    return false;
                e.type = w == "mt" ? AC_PathMove : w == "dt" ? AC_PathLine : w == "ct" ? AC_PathCurve : AC_PathClose;
                for (size_t i = 0; i < need; ++i)
                    e.p[i] = std::strtoll(operands[operands.size() - need + i].c_str(), nullptr, 10);
                if (waitingForElement) {
                    attach(e);
                    waitingForElement = false;
                }
                result.push_back(std::move(e));
            } else if (w == "ed") {
                return true;
            } else if (w == "preflx1" || w == "preflx2" || w == "flx") {
                return false; // flex is never asked for ("FlexOK" false)
            } else {
                operands.push_back(w);
                continue;
            }
            operands.clear();
        }
    }
    // Text that stops without "ed" is accepted if "sc" was seen; empty text is a failure.
    return inPath;
}

} // namespace

bool AC_available() { return library().loaded; }

void AC_initCallGlobals() {
    State& s = state();
    s.report = nullptr;
    s.errorProc = nullptr;
}

// Any argument empties the outline and the result; only 0 empties the font information too, so a
// call with 1 keeps it for the next glyph.
int AC_InitAll(int what) {
    State& s = state();
    if (what == 0) {
        s.fontInfo.clear();
    }
    s.outline.clear();
    s.result.clear();
    return 0;
}

void AC_SetReportCB(AC_REPORTFUNCPTR callback, int) { state().report = callback; }

// A key set again keeps its place and takes the new value, so no key is sent twice. A null value
// is stored as empty text, and a null or empty key is ignored.
void AC_SetFontInfoItem(const char* key, const char* value) {
    if (!key || !*key)
        return;
    State& s = state();
    const std::string v = value ? value : "";
    for (auto& item : s.fontInfo)
        if (item.first == key) {
            item.second = v;
            return;
        }
    s.fontInfo.emplace_back(key, v);
}

void AC_SetFontInfoItemInt(const char* key, int value) { AC_SetFontInfoItem(key, std::to_string(value).c_str()); }

void set_errorproc(AC_ERRORPROC procedure) { state().errorProc = procedure; }

void AC_AddPathElement(int type, const int64_t* p1, const int64_t* p2, const int64_t* p3) {
    Element e;
    e.type = type;
    const int64_t* points[3] = {p1, p2, p3};
    // The type decides how many points are read. If one of those is null the element is not added;
    // other types read none, and their coordinates stay 0.
    const int n = type == AC_PathCurve ? 3 : (type == AC_PathMove || type == AC_PathLine) ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        if (!points[i])
            return;
        e.p[2 * i] = points[i][0];
        e.p[2 * i + 1] = points[i][1];
    }
    state().outline.push_back(e);
}

int AC_Run(int, int allowEdit, int allowHintSub, const char* glyphName) {
    const Psautohint& lib = library();
    State& s = state();
    s.result.clear();
    if (!lib.loaded)
        return AC_NotAvailable;
    std::string info;
    for (const auto& item : s.fontInfo)
        info += item.first + " " + item.second + "\n";
    const std::string bez = bezOf(s.outline, glyphName);
    // The report callback is set and the library run under one lock, so another run cannot change
    // the callback in between.
    std::lock_guard<std::mutex> lock(runLock());
    if (lib.setReport)
        lib.setReport(s.report ? s.report : silent);
    ACBuffer* out = lib.bufferNew(4 * bez.size() + 1024);
    if (!out)
        return AC_FatalError;
    const int rc = lib.autoHintString(bez.c_str(), info.c_str(), out, allowEdit, allowHintSub, 1);
    std::string text;
    if (rc == AC_Success) {
        char* data = nullptr;
        size_t length = 0;
        lib.bufferRead(out, &data, &length);
        if (data)
            text.assign(data, length);
    }
    // The answer was copied into `text` above, so the buffer can go before either exit below.
    lib.bufferFree(out);
    if (rc != AC_Success)
        return rc;
    if (!parseResult(text, s.result)) {
        s.result.clear();
        return AC_FatalError;
    }
    return AC_Success;
}

const void* AC_IterateNext(const void* iterator, int* type, int64_t* p1, int64_t* p2, int64_t* p3, int* count,
                           AC_HintRecord* records) {
    const State& s = state();
    // The iterator is an index in the shape of a pointer, not an address. With two elements, null
    // reports element 0 and returns 1, then 1 reports element 1 and returns 2, and 2 returns null.
    // The null thus arrives one call after the last element.
    const size_t index = reinterpret_cast<size_t>(iterator);
    if (index >= s.result.size())
        return nullptr;
    const Element& e = s.result[index];
    if (type)
        *type = e.type;
    int64_t* out[3] = {p1, p2, p3};
    for (int i = 0; i < 3; ++i)
        if (out[i]) {
            out[i][0] = e.p[2 * i];
            out[i][1] = e.p[2 * i + 1];
        }
    if (count && records && !e.set.empty()) {
        // The caller starts `*count` at 0 and it grows from set to set. When it stands at 65530
        // and the set has ten records, six are copied.
        const int room = 65536 - *count;
        const int n = std::min<int>(room, static_cast<int>(e.set.size()));
        if (n > 0) {
            std::memcpy(records + *count, e.set.data(), sizeof(AC_HintRecord) * size_t(n));
            *count += n;
        }
    }
    return reinterpret_cast<const void*>(index + 1);
}

// The pointer leads into the stored string, so it holds only until the font information is changed
// or emptied.
const char* AC_GetFontInfoItem(const char* key) {
    for (const auto& item : state().fontInfo)
        if (key && item.first == key)
            return item.second.c_str();
    return nullptr;
}

// Leaves the callbacks and the loaded library as they are; AC_initCallGlobals resets the
// callbacks.
void AC_TerminateAll() {
    State& s = state();
    s.fontInfo.clear();
    s.outline.clear();
    s.result.clear();
}
