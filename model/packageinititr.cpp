// The font's TrueType hinting vocabulary handed to the interpreter that compiles and reads layer
// programs, so that zone and stem names resolve against the current master.
#include "model/ovpackage.h"

#include "model/packageimpl.h"

#include "tessaron/hinting/TtInterpreter.h"

#include <cmath>

void ovPackage::initItr(ts::ttInterpreter* interpreter) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!interpreter || !p || p->isReleased())
        return;
    const PackageMaster& m = p->currentMaster();
    auto zones = [](const QList<ovZone>& from, bool top, std::vector<ts::Zone>& to) {
        to.clear();
        for (const ovZone& z : from) {
            to.emplace_back();
            z.toZone(&to.back(), top);
        }
    };
    auto stems = [](const QList<ovStem>& from, std::vector<ts::Stem>& to) {
        to.clear();
        for (const ovStem& s : from) {
            to.emplace_back();
            s.toStem(&to.back());
        }
    };
    zones(m.ttZonesT, true, interpreter->zones(true));
    zones(m.ttZonesB, false, interpreter->zones(false));
    // Horizontal links measure vertical stems, so the H list serves the vertical commands.
    stems(m.ttStemsV, interpreter->stems(true));
    stems(m.ttStemsH, interpreter->stems(false));
    interpreter->upm = upm();
    interpreter->upmInt = int(std::lround(interpreter->upm));
}
