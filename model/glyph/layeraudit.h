// The font audit's results per layer, kept until the audit reruns or clears them. The audit itself
// registers a runner; until one is registered the results stay as they are.
#pragma once

#include "model/object/ovobject.h"

#include <QList>

class ovLayer;

class LayerAudit {
public:
    class Runner {
    public:
        virtual ~Runner() = default;
        // The layer's results after the tests ran again; previous holds those from before.
        virtual QList<ovObject> run(const ovLayer& layer, const QList<int>& tests, const QList<ovObject>& previous) = 0;
    };
    // Not owned; null takes the runner away.
    static void setRunner(Runner* runner);

    // False without a runner or a valid layer.
    static bool update(const ovLayer& layer, const QList<int>& tests);
    static void clear(const ovLayer& layer);
    static QList<ovObject> info(const ovLayer& layer);
    static bool has(const ovLayer& layer);
    static bool hasId(const ovLayer& layer, objId id);
};
