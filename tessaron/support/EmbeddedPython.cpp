// The embedded CPython: start-up, the interpreter lock, value conversion both ways, callbacks into
// C++ and the conversion of Python errors.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "tessaron/support/EmbeddedPython.h"

#include <exception>
#include <map>
#include <mutex>

#ifndef ORVANTA_PYTHON_HOME
// Runs Python source inside the process and exchanges values with it as PyValue trees. A call
// starts the interpreter if needed, takes the interpreter lock, loads the module on first use,
// converts the arguments, runs the function and converts the result back. C++ callbacks travel to
// Python as function objects, and an exception they throw is parked per thread until the Python
// frames are gone. Python errors leave as PythonException. The conversion helpers rely on the
// caller holding the interpreter lock.
#define ORVANTA_PYTHON_HOME "/usr"
#endif

namespace ts {

PyValue PyValue::of(bool v)
{
    PyValue r;
    r.kind = Kind::Bool;
    r.boolean = v;
    return r;
}

PyValue PyValue::of(long long v)
{
    PyValue r;
    r.kind = Kind::Int;
    r.integer = v;
    return r;
}

PyValue PyValue::str(const std::string& v)
{
    PyValue r;
    r.kind = Kind::Str;
    r.text = v;
    return r;
}

PyValue PyValue::bytes(const std::string& v)
{
    PyValue r;
    r.kind = Kind::Bytes;
    r.text = v;
    return r;
}

PyValue PyValue::list(std::vector<PyValue> v)
{
    PyValue r;
    r.kind = Kind::List;
    r.items = std::move(v);
    return r;
}

PyValue PyValue::dict()
{
    PyValue r;
    r.kind = Kind::Dict;
    return r;
}

PyValue PyValue::function(PyCallback f)
{
    PyValue r;
    r.kind = Kind::Callable;
    r.callback = std::move(f);
    return r;
}

// Entries are a plain sequence searched from the front, so with duplicate keys the first wins. The
// pointer is valid only until the entries change.
const PyValue* PyValue::get(const std::string& key) const
{
    for (const auto& e : entries)
        if (e.first == key)
            return &e.second;
    return nullptr;
}

// Replacing a value keeps the key's position. The returned reference can dangle once a later call
// adds another key.
PyValue& PyValue::set(const std::string& key, PyValue v)
{
    for (auto& e : entries)
        if (e.first == key) {
            e.second = std::move(v);
            return e.second;
        }
    entries.emplace_back(key, std::move(v));
    return entries.back().second;
}

// Only integers and booleans convert; a float or numeric text gives the fallback.
long long PyValue::asInt(long long fallback) const
{
    if (kind == Kind::Int)
        return integer;
    if (kind == Kind::Bool)
        return boolean ? 1 : 0;
    return fallback;
}

namespace {

// Owns one reference.
class Ref {
public:
    explicit Ref(PyObject* p = nullptr) : p_(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Py_XDECREF(p_); }
    PyObject* get() const { return p_; }
    // Hands the reference to the caller, and the destructor then has nothing to drop.
    PyObject* release()
    {
        PyObject* p = p_;
        p_ = nullptr;
        return p;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    PyObject* p_;
};

// Holds the interpreter lock for a scope and may be nested on one thread. Declare it before any
// Ref in that scope: destruction runs in reverse, and references must be dropped while the lock is
// still held.
class GilLock {
public:
    GilLock() : state_(PyGILState_Ensure()) {}
    GilLock(const GilLock&) = delete;
    GilLock& operator=(const GilLock&) = delete;
    ~GilLock() { PyGILState_Release(state_); }

private:
    PyGILState_STATE state_;
};

// Gives the object's str() as UTF-8, with characters that cannot be encoded replaced. A failure
// gives an empty string and clears the Python error, so that it does not surface in a later,
// unrelated call.
std::string utf8Of(PyObject* o)
{
    if (!o)
        return std::string();
    Ref text(PyObject_Str(o));
    if (!text) {
        PyErr_Clear();
        return std::string();
    }
    Ref encoded(PyUnicode_AsEncodedString(text.get(), "utf-8", "replace"));
    if (!encoded) {
        PyErr_Clear();
        return std::string();
    }
    return std::string(PyBytes_AS_STRING(encoded.get()), static_cast<size_t>(PyBytes_GET_SIZE(encoded.get())));
}

// Takes the raised error out of the interpreter, leaving none set.
PythonException takeError()
{
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    // The fetched value may be a bare argument or missing; normalizing makes it an exception
    // instance, whose str() is the message.
    PyErr_NormalizeException(&type, &value, &trace);
    // The fetch passed ownership of all three to this function, so each is wrapped to be released,
    // the unused traceback included.
    Ref t(type), v(value), tb(trace);
    PythonException e;
    if (t) {
        Ref name(PyObject_GetAttrString(t.get(), "__name__"));
        e.type = name ? utf8Of(name.get()) : std::string("Exception");
    }
    e.message = utf8Of(v.get());
    PyErr_Clear();
    return e;
}

// A C++ exception thrown by a callback, waiting to be thrown again once Python has unwound.
thread_local std::exception_ptr pendingCallbackError;

PyObject* toPython(const PyValue& v);

// Builds a PyValue that holds no Python references, so it can outlive the lock. The argument is
// borrowed. Types without a counterpart become their str() text.
PyValue fromPython(PyObject* o, int depth = 0)
{
    // The outermost value has depth 0, so anything below the 64th level turns into None. This also
    // ends the recursion for a list that contains itself.
    if (!o || o == Py_None || depth > 64)
        return PyValue();
    // Must precede the integer test, because Python's bool is a subclass of int and would pass it.
    if (PyBool_Check(o))
        return PyValue::of(o == Py_True);
    if (PyLong_Check(o)) {
        const long long n = PyLong_AsLongLong(o);
        // -1 is also a legitimate value, so only a pending error signals overflow. An integer such
        // as 2**63 then arrives as the text "9223372036854775808".
        if (n == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return PyValue::str(utf8Of(o));
        }
        return PyValue::of(n);
    }
    if (PyFloat_Check(o)) {
        PyValue r;
        r.kind = PyValue::Kind::Float;
        r.real = PyFloat_AsDouble(o);
        return r;
    }
    if (PyBytes_Check(o))
        return PyValue::bytes(std::string(PyBytes_AS_STRING(o), static_cast<size_t>(PyBytes_GET_SIZE(o))));
    if (PyByteArray_Check(o))
        return PyValue::bytes(std::string(PyByteArray_AS_STRING(o), static_cast<size_t>(PyByteArray_GET_SIZE(o))));
    if (PyList_Check(o) || PyTuple_Check(o)) {
        // For a list or tuple this is the same object with a new reference; the items read from it
        // below are borrowed.
        Ref seq(PySequence_Fast(o, "sequence"));
        PyValue r = PyValue::list();
        if (!seq) {
            PyErr_Clear();
            return r;
        }
        const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
        r.items.reserve(static_cast<size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i)
            r.items.push_back(fromPython(PySequence_Fast_GET_ITEM(seq.get(), i), depth + 1));
        return r;
    }
    if (PyDict_Check(o)) {
        PyValue r = PyValue::dict();
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t pos = 0;
        // Key and value are borrowed. Keys become text, so 1 and "1" give two entries with the
        // same key, and get() sees the earlier one.
        while (PyDict_Next(o, &pos, &key, &value))
            r.entries.emplace_back(utf8Of(key), fromPython(value, depth + 1));
        return r;
    }
    return PyValue::str(utf8Of(o));
}

// Runs when the capsule's last reference goes, and deletes the callback copy made in toPython().
// The capsule name must be the same in all three places, or the pointer lookup fails.
void freeCallback(PyObject* capsule)
{
    delete static_cast<PyCallback*>(PyCapsule_GetPointer(capsule, "orvanta.callback"));
}

// Entry point for each callback invoked from Python; self is the capsule that carries the C++
// function. It returns a new reference, or null with a Python error set.
PyObject* runCallback(PyObject* self, PyObject* args)
{
    auto* f = static_cast<PyCallback*>(PyCapsule_GetPointer(self, "orvanta.callback"));
    if (!f)
        return nullptr;
    std::vector<PyValue> values;
    if (args && PyTuple_Check(args))
        for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(args); ++i)
            values.push_back(fromPython(PyTuple_GET_ITEM(args, i)));
    try {
        return toPython((*f)(values));
    } catch (...) {
        // The C++ exception cannot cross the Python frames: Python unwinds with an error, and the
        // caller throws the original once the call has returned.
        if (!pendingCallbackError)
            pendingCallbackError = std::current_exception();
        PyErr_SetString(PyExc_RuntimeError, "C++ callback failed");
        return nullptr;
    }
}

// Python function objects keep a pointer to this record, so it must have static lifetime.
PyMethodDef callbackMethod = {"orvanta_callback", runCallback, METH_VARARGS, nullptr};

// Returns a new reference, or null with a Python error set. Containers are built recursively, and
// the reference to a half-built one is dropped when an element fails.
PyObject* toPython(const PyValue& v)
{
    switch (v.kind) {
    case PyValue::Kind::None:
        Py_RETURN_NONE;
    case PyValue::Kind::Bool:
        return PyBool_FromLong(v.boolean ? 1 : 0);
    case PyValue::Kind::Int:
        return PyLong_FromLongLong(v.integer);
    case PyValue::Kind::Float:
        return PyFloat_FromDouble(v.real);
    case PyValue::Kind::Str:
        return PyUnicode_DecodeUTF8(v.text.data(), static_cast<Py_ssize_t>(v.text.size()), "replace");
    case PyValue::Kind::Bytes:
        return PyBytes_FromStringAndSize(v.text.data(), static_cast<Py_ssize_t>(v.text.size()));
    case PyValue::Kind::List: {
        Ref list(PyList_New(static_cast<Py_ssize_t>(v.items.size())));
        if (!list)
            return nullptr;
        for (size_t i = 0; i < v.items.size(); ++i) {
            PyObject* item = toPython(v.items[i]);
            if (!item)
                return nullptr;
            // List slots not yet filled are null, which list destruction tolerates, so an early
            // return above is fine.
            PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item); // steals
        }
        return list.release();
    }
    case PyValue::Kind::Dict: {
        Ref dict(PyDict_New());
        if (!dict)
            return nullptr;
        for (const auto& e : v.entries) {
            // Unlike the list setter, the dictionary takes its own reference, so this one must
            // still be released.
            Ref item(toPython(e.second));
            if (!item || PyDict_SetItemString(dict.get(), e.first.c_str(), item.get()) != 0)
                return nullptr;
        }
        return dict.release();
    }
    case PyValue::Kind::Callable: {
        Ref capsule(PyCapsule_New(new PyCallback(v.callback), "orvanta.callback", freeCallback));
        if (!capsule)
            return nullptr;
        // The function object keeps its own reference to the capsule, so the callback lives as
        // long as Python can call it.
        return PyCFunction_NewEx(&callbackMethod, capsule.get(), nullptr);
    }
    }
    Py_RETURN_NONE;
}

bool startInterpreter()
{
    if (Py_IsInitialized())
        return true; // the library lives inside Python, or someone else started it
    PyConfig config;
    // Isolated mode ignores the PYTHON* environment variables and the user's site directory.
    PyConfig_InitIsolatedConfig(&config);
    // The system's interpreter and packages, whatever python3 comes first on PATH.
    PyStatus status = PyConfig_SetBytesString(&config, &config.home, ORVANTA_PYTHON_HOME);
    // Initialization is tried only if the home was set; the configuration is cleared on either
    // path, and one check then covers both failures.
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
        return false;
    // Give the lock away: every call takes it back through PyGILState, from any thread.
    PyEval_SaveThread();
    return true;
}

std::mutex modulesLock;

} // namespace

bool EmbeddedPython::start()
{
    static std::once_flag once;
    static bool ok = false;
    // Threads arriving together wait for the first attempt. Its result is remembered, so a failed
    // start is not tried again.
    std::call_once(once, [] { ok = startInterpreter(); });
    return ok;
}

// The source runs only the first time a module name is seen; later calls with that name reuse the
// loaded module and ignore the source. Globals set by one call are therefore visible to the next.
PyValue EmbeddedPython::call(const std::string& module, const char* source, const std::string& function,
                             const std::vector<PyValue>& args)
{
    if (!start())
        throw PythonException{"EnvironmentError", "the Python interpreter could not be started"};
    // Modules live for the process; the map is guarded because two threads may ask at once.
    static std::map<std::string, PyObject*> modules;
    GilLock gil;
    PyObject* mod = nullptr;
    {
        // Held for the lookup alone. Running Python can hand the interpreter lock to another
        // thread, which would deadlock if it then waited here for a mutex held across that run.
        std::lock_guard<std::mutex> guard(modulesLock);
        auto it = modules.find(module);
        if (it != modules.end())
            mod = it->second;
    }
    if (!mod) {
        Ref fresh(PyModule_New(module.c_str()));
        if (!fresh)
            throw takeError();
        PyObject* globals = PyModule_GetDict(fresh.get()); // borrowed
        // Gives the source access to the built-in functions and to import.
        if (PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) != 0)
            throw takeError();
        Ref ran(PyRun_String(source, Py_file_input, globals, globals));
        if (!ran)
            throw takeError();
        std::lock_guard<std::mutex> guard(modulesLock);
        // Another thread may have loaded the same module while this one ran its source. The first
        // one stored wins, and the duplicate is dropped by its Ref.
        auto inserted = modules.emplace(module, fresh.get());
        if (inserted.second)
            fresh.release();
        mod = inserted.first->second;
    }
    // Looked up on each call, so a function that the module has rebound takes effect.
    Ref fn(PyObject_GetAttrString(mod, function.c_str()));
    if (!fn)
        throw takeError();
    Ref tuple(PyTuple_New(static_cast<Py_ssize_t>(args.size())));
    if (!tuple)
        throw takeError();
    for (size_t i = 0; i < args.size(); ++i) {
        PyObject* a = toPython(args[i]);
        if (!a)
            throw takeError();
        PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), a); // steals
    }
    // Starts with an empty slot, so an exception left from elsewhere is not taken for one from
    // this call.
    pendingCallbackError = nullptr;
    Ref result(PyObject_CallObject(fn.get(), tuple.get()));
    // Tested before the result, so a callback's exception reaches the caller even if the Python
    // code caught the error and returned normally.
    if (pendingCallbackError) {
        std::exception_ptr e = pendingCallbackError;
        // Emptied before the throw, as is Python's own error state, so neither affects the
        // thread's next call.
        pendingCallbackError = nullptr;
        PyErr_Clear();
        std::rethrow_exception(e);
    }
    if (!result)
        throw takeError();
    // The conversion finishes before the locals are destroyed, while the result is still
    // referenced and the lock held.
    return fromPython(result.get());
}

} // namespace ts
