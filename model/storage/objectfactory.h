// Creates a new, empty object from its object type number.
#pragma once

#include "model/object/ovobject.h"

class IObjectFactory {
public:
    virtual ~IObjectFactory() = default;
    virtual ovObject createObject(int type, bool* ok) = 0;
};

// The application's factory. The classes behind the type numbers live in several layers, so each
// layer registers a creator for its numbers when the program starts (after TagTypes::init, before
// any document is read); from then on the table is only read, from any thread. The first creation
// seals the table: a later registration (from a pool thread, or after start-up) is refused.
class ovObjectFactory : public IObjectFactory {
public:
    typedef ovObject (*Creator)();

    ovObject createObject(int type, bool* ok) override;

    // False for a number the factory does not create (outside its type table), or once sealed.
    static bool registerCreator(int type, Creator creator);
    // The type numbers the factory can create.
    static bool isFactoryType(int type);
    // Registers the creators of the classes that model/ itself defines.
    static void registerModelTypes();
};
