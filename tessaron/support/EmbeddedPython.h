// The CPython interpreter the library embeds for toolchain steps that exist only in Python (the
// feature-file compiler of fontTools). Values cross the boundary as plain C++ values, so nothing
// else in the library sees the interpreter's own types.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ts {

class PyValue;
// A C++ function that Python code may call; what it throws is carried across the Python frames
// and thrown again from EmbeddedPython::call.
using PyCallback = std::function<PyValue(const std::vector<PyValue>& args)>;

// None, bool, int, float, str (UTF-8), bytes, list (tuples too), dict with string keys in
// insertion order, or a callable made from a PyCallback (C++ to Python only).
class PyValue {
public:
    enum class Kind { None, Bool, Int, Float, Str, Bytes, List, Dict, Callable };

    Kind kind = Kind::None;
    bool boolean = false;
    long long integer = 0;
    double real = 0;
    std::string text; // Str and Bytes
    std::vector<PyValue> items;
    std::vector<std::pair<std::string, PyValue>> entries;
    PyCallback callback;

    PyValue() = default;
    static PyValue none() { return PyValue(); }
    static PyValue of(bool v);
    static PyValue of(long long v);
    static PyValue of(int v) { return of(static_cast<long long>(v)); }
    static PyValue str(const std::string& v);
    static PyValue bytes(const std::string& v);
    static PyValue list(std::vector<PyValue> v = {});
    static PyValue dict();
    static PyValue function(PyCallback f);

    bool isNone() const { return kind == Kind::None; }
    // Dict entry by key, or null.
    const PyValue* get(const std::string& key) const;
    PyValue& set(const std::string& key, PyValue v);
    // Lenient reads: the default when the kind does not fit.
    long long asInt(long long fallback = 0) const;
    const std::string& asText() const { return text; }
};

// A Python exception that left the called code: its type name and its message. The interpreter
// has no error set once this is thrown.
struct PythonException {
    std::string type;
    std::string message;
};

class EmbeddedPython {
public:
    // Starts the interpreter when nothing in the process has (once; Python's environment
    // variables and user site folder are ignored, so the program sees the system's packages), or
    // joins the running one when the library is loaded inside Python. False when it cannot start.
    // Safe from any thread.
    static bool start();

    // Calls `function` of the module made from `source` (run once per process under `module`,
    // then reused) with `args`, holding the interpreter lock for the call. A Python error becomes
    // PythonException; an exception thrown by a callback is thrown again as it was. Interpreter
    // not available: PythonException of type "EnvironmentError".
    static PyValue call(const std::string& module, const char* source, const std::string& function,
                        const std::vector<PyValue>& args);
};

} // namespace ts
