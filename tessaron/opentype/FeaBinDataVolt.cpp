// The VOLT project a font carries in its TSIV table, kept beside the font's compiled layout.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/opentype/VoltTsivData.h"

namespace otl {

bool FeaBinData::loadVoltTSIVTable(std::istream& in, const GlyphOrder* order)
{
    delete voltData;
    voltData = new VOLT_TSIV_Data(font, style);
    if (voltData->loadVoltTSIVTable(in, order))
        return true;
    delete voltData;
    voltData = nullptr;
    return false;
}

} // namespace otl
