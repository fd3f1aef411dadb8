#include "model/storage/objectfactory.h"

#include "model/ovstate.h"

#include <QHash>
#include <algorithm>

namespace {

const int kFactoryTypes[] = {1,  6,  16, 20, 21, 22, 23, 24, 26, 27, 47, 49, 51,  53,  59,  60,  61,
                             62, 63, 64, 66, 67, 70, 72, 73, 76, 78, 79, 80, 81,  82,  83,  84,  85,
                             86, 87, 88, 89, 90, 100, 101, 102, 180, 181, 182, 183, 184, 187, 210, 211};

QHash<int, ovObjectFactory::Creator>& creators()
{
    static QHash<int, ovObjectFactory::Creator> table;
    return table;
}

} // namespace

bool ovObjectFactory::isFactoryType(int type)
{
    return std::find(std::begin(kFactoryTypes), std::end(kFactoryTypes), type) != std::end(kFactoryTypes);
}

bool ovObjectFactory::registerCreator(int type, Creator creator)
{
    if (!creator || !isFactoryType(type))
        return false;
    creators().insert(type, creator);
    return true;
}

void ovObjectFactory::registerModelTypes()
{
    registerCreator(6, []() -> ovObject { return ovState(0); });
}

ovObject ovObjectFactory::createObject(int type, bool* ok)
{
    auto it = creators().constFind(type);
    bool found = it != creators().constEnd();
    if (ok)
        *ok = found;
    return found ? it.value()() : ovNull();
}
