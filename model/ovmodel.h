// The model singleton: owner of the one registered object factory.
#pragma once

#include <QString>
#include <memory>

class IObjectFactory;
class ovObject;

class ovModel {
public:
    static ovModel* instance();

    // Takes ownership; a factory registered before is freed. Start-up registers the factory
    // once on the main thread before any reader runs; afterwards it is only read.
    void registerObjectFactory(IObjectFactory* factory);
    IObjectFactory* objectFactory() const { return m_factory.get(); }

    // The type name of the object's type number ("Contour", "GuideLine", ...); empty when unknown.
    static QString typeToStr(const ovObject& object);
    static QString typeToStr(int type);

private:
    std::unique_ptr<IObjectFactory> m_factory;
};
