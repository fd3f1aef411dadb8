/*
 * Sets a font's units per em, with redo and undo sharing one path; the handle reads the old value
 * before anything changes.
 */
#include "model/commands/commupm.h"

#include "model/object/ovnotices.h"

commSetUPMImpl::commSetUPMImpl(const ovObject& f, double upm, bool s, double old)
    : font(f), newUpm(upm), oldUpm(old), scale(s)
{
}

void commSetUPMImpl::apply(double upm)
{
    // Whole units, truncated toward zero.
    font.setUpm(int(upm), scale);
    // Cleared before the notices, so that listeners do not meet kerning cached under the previous
    // units.
    font.clearKerningCache();
    const unsigned int id = font.tsId();
    if (ovNotices* h = ovNotices::instance()) {
        h->noticePackageUpdated(id, false);
        h->noticePackageContentUpdated(id, 0);
        h->noticeGlyphUpdated(id, 0);
    }
}

void commSetUPMImpl::redo() { apply(newUpm); }
void commSetUPMImpl::undo() { apply(oldUpm); }

commSetUPM::commSetUPM(const ovObject& font, double upm, bool scale)
    : ovCommand(new commSetUPMImpl(font, upm, scale, ovPackage(font).upm()))
{
}
