// The one interface the model needs of the scripting runtime: run a snippet over a private
// dictionary with bound variables, then read variables and the error text back. The runtime
// registers a maker at start-up; until then the model takes its "no Python" paths.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class PyEvaluator {
public:
    virtual ~PyEvaluator() = default;
    // Runs the code in the evaluator's dictionary; false with the error text kept on failure.
    virtual bool calc(const QString& code) = 0;
    // The variable's value, or the default when it is missing or not convertible.
    virtual QVariant getVariable(const QString& name, const QVariant& fallback) = 0;
    // Binds a value: data reaches the code this way, never as code text.
    virtual void setVariable(const QString& name, const QVariant& value) = 0;
    virtual QString errorText() const = 0;

    using Maker = std::function<PyEvaluator*(const char* prologue)>;
    // A null maker takes the runtime away again.
    static void registerMaker(Maker maker);
    // A new evaluator that has run the prologue, or null without a runtime.
    static PyEvaluator* create(const char* prologue);
};

// Whether a scripting runtime is registered.
extern bool g_bPythonIsPresent;
