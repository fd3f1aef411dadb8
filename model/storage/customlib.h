// Custom lib values as the property-list text that the font-data library keeps, and lib maps as
// JSON text for display.
#pragma once

#include <QMap>
#include <QVariant>
#include <map>
#include <string>

class CustomLib {
public:
    static void lib_data(const QMap<QString, QVariant>& lib, std::map<std::string, std::string>& out);
    // The value one text stands for; the invalid variant when it does not read as one value.
    static QVariant lib_value(const std::string& text);
    static std::string indent(const std::string& text, int count);
    static QString strip_json(const QString& text);
};
