// Shared pieces of the variation engine tests: the model's registries and Debian's python3.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "model/variations/ovlocation.h"

class ovAxis;
class ovPackage;

namespace ts {
class Package;
class Shape;
}

namespace variationstest {

// Registers the tags and the model's object types once.
void initModel();
// Runs /usr/bin/python3 with the arguments and the input on stdin; the exit code, with standard
// output in *out and, on failure, standard error after it.
int runPython(const QStringList& args, QByteArray* out, const QByteArray& input = QByteArray());
QString tempDir();

// A font-data package of its own, 1000 units per em, that no registry keeps.
std::unique_ptr<ts::Package> emptyPackage();
ovAxis axis(const char* name, const char* shortName, const char* tag, double minimum, double defaultValue,
            double maximum);
// The weight axis "wt" (tag "wght") from 400, its default, to 900.
ovAxis weightAxis();
// A box with one cubic side; `k` moves every point and `width` the right side, so that masters
// made with different values differ everywhere.
ts::Shape outline(double k, double width);
// The font's axes become these and its masters these names at these locations; the first master
// is the default and the current one.
void setMasters(const ovPackage& font, const QList<ovAxis>& axes,
                const std::vector<std::pair<const char*, ovLocation>>& masters);
// One master per name on the weight axis alone.
void setWeightMasters(const ovPackage& font, const std::vector<std::pair<const char*, double>>& masters);

} // namespace variationstest
