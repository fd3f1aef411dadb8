/*
 * Adds shapes to a master's global mask or empties the mask, and undoes either by putting back the
 * shapes read when the command was built. Redo and undo both go through onMask, which makes the
 * command's master current for one step and lets the guard's destructor switch back. Undo does not
 * take away a mask that redo created: it stays, holding the captured shapes, or none if there were
 * none.
 */
#include "model/commands/commglobalmask.h"

#include "model/layer/ovlayer.h"

namespace {

// Only a master other than the current one is switched to and back.
class MaskMaster {
public:
    MaskMaster(const ovPackage& font, const QString& master) : font(font), previous(font.master()), master(master)
    {
        font.setMaster(master, false);
    }
    ~MaskMaster()
    {
        if (previous != master)
            font.setMaster(previous, false);
    }
    MaskMaster(const MaskMaster&) = delete;
    MaskMaster& operator=(const MaskMaster&) = delete;

private:
    ovPackage font;
    QString previous;
    QString master;
};

} // namespace

GlobalMaskCommandImpl::GlobalMaskCommandImpl(const ovPackage& f, const QString& m) : font(f), master(m)
{
    if (!font.isLive())
        return;
    // font.mask() is read after the switch so that it belongs to the command's master. Without a
    // valid mask, previous stays empty and undo just empties the mask.
    MaskMaster at(font, master);
    const ovLayer mask = font.mask();
    if (mask.isValid())
        previous = mask.shapes();
}

void GlobalMaskCommandImpl::checkInitHistoryState(unsigned int index)
{
    if (HistObjectImpl* h = HistObjectImpl::cast(font.mastersContainer()))
        h->checkInitHistoryState(index);
}

void GlobalMaskCommandImpl::onMask(bool create, const std::function<void(const ovLayer&)>& step) const
{
    if (!font.isLive())
        return;
    // The guard has to be a named local: it then lives until the function returns, after step and
    // changed(), and also covers the early return below.
    MaskMaster at(font, master);
    ovLayer mask = font.mask();
    if (create && !mask.isLive()) {
        mask = ovLayer::createInstance();
        font.setMask(mask);
    }
    if (!mask.isValid())
        return;
    step(mask);
    mask.changed();
}

void GlobalMaskCommandImpl::restorePrevious() const
{
    onMask(false, [this](const ovLayer& mask) {
        mask.removeAllShapes(AnyShape, false);
        mask.addShapes(previous);
    });
}

void commSetGlobalMaskImpl::redo()
{
    onMask(true, [this](const ovLayer& mask) { mask.addShapes(shapes); });
}

void commSetGlobalMaskImpl::undo() { restorePrevious(); }

void commClearGlobalMaskImpl::redo()
{
    onMask(true, [](const ovLayer& mask) { mask.removeAllShapes(AnyShape, false); });
}

void commClearGlobalMaskImpl::undo() { restorePrevious(); }

commSetGlobalMask::commSetGlobalMask(const ovPackage& font, const QList<ovShape>& shapes, const QString& master)
    : ovCommand(new commSetGlobalMaskImpl(font, shapes, master))
{
}

commClearGlobalMask::commClearGlobalMask(const ovPackage& font, const QString& master)
    : ovCommand(new commClearGlobalMaskImpl(font, master))
{
}
