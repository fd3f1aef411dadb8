// The model registry: names of the object type numbers and the one registered object factory.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class IObjectFactory;
class ovObject;

class ovModel : public QObject {
    Q_OBJECT
public:
    // Created on first call, on the main thread at start-up; the name table is filled then and
    // only read afterwards.
    static ovModel* instance();
    // Whether instance() has made the model; reports made before are dropped.
    static bool exists();
    ~ovModel() override;

    // Takes ownership; a factory registered before is freed. Start-up registers the factory
    // once on the main thread before any reader runs; afterwards it is only read.
    void registerObjectFactory(IObjectFactory* factory);
    IObjectFactory* objectFactory() const { return m_factory.get(); }

    static void registerClasses();
    // The type name of the number ("Contour", "GuideLine", ...), or "undef: <number>".
    static QString typeToStr(int type);
    // An empty handle counts as -1.
    static QString typeToStr(const ovObject& object);
    static int strToType(const QString& name, int def);
    // A deep copy by the object's clone(); empty for an empty or released object.
    static ovObject cloneObject(const ovObject& object);

signals:
    // Error and output reports for the main window's handlers.
    void signalError(const QString& text);
    void signalOutput(const QString& text, bool flag);

private:
    ovModel();
    std::unique_ptr<IObjectFactory> m_factory;
    static QHash<QString, int> _types_hash;
};
