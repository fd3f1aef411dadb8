/*
 * Holds one process-wide maker and creates evaluators through it; the presence flag is recomputed
 * at each registration, so both agree.
 */
#include "model/object/pyevaluator.h"

bool g_bPythonIsPresent = false;

namespace {
PyEvaluator::Maker& maker()
{
    static PyEvaluator::Maker m;
    return m;
}
} // namespace

void PyEvaluator::registerMaker(Maker m)
{
    maker() = std::move(m);
    g_bPythonIsPresent = static_cast<bool>(maker());
}

PyEvaluator* PyEvaluator::create(const char* prologue)
{
    return maker() ? maker()(prologue) : nullptr;
}
