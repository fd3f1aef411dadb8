// What the thread tests share: the model's types registered once, and a font read through
// tessaron the way opening one does.
#pragma once

#include "model/opened_font.h"
#include "model/object/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Package.h"

#include <memory>
#include <mutex>

namespace tsanfonts {

inline void initModel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

// Null when the file is missing or does not read.
inline std::unique_ptr<ts::Package> readFont(const char* path, bool decompileFeatures)
{
    ot::Parser::Settings settings;
    settings.featuresDecompile = decompileFeatures;
    return modeltest::readFontData(path, settings, true);
}

} // namespace tsanfonts
