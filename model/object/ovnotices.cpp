/*
 * Keeps the pointer to the installed hub; a first request runs the maker, whose hub counts only
 * once install() was called.
 */
#include "model/object/ovnotices.h"

namespace {
ovNotices* installed = nullptr;
ovNotices* (*hubMaker)() = nullptr;
} // namespace

ovNotices* ovNotices::instance()
{
    if (!installed && hubMaker)
        hubMaker();
    return installed;
}

bool ovNotices::hasInstance() { return installed != nullptr; }
void ovNotices::install(ovNotices* hub) { installed = hub; }

void ovNotices::uninstall(ovNotices* hub)
{
    // A hub that has been replaced leaves its successor installed.
    if (installed == hub)
        installed = nullptr;
}

void ovNotices::setMaker(ovNotices* (*maker)()) { hubMaker = maker; }
