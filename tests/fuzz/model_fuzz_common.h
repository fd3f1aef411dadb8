// Drives any block reader over whatever it is given: tags, values of every kind, dictionaries,
// arrays, variants and objects, the way object readers use it.
#pragma once

#include "model/object/ovstate.h"
#include "model/object/ovmodel.h"
#include "model/storage/datablock.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"

#include <QVariant>

// Holds the setup and the reading loop shared by the block reader targets. The setup registers the
// tag types and the object factory, and its static initialiser runs once per process however many
// inputs follow. It has to come before fuzzExercise, whose object reads depend on those
// registrations.
inline void fuzzInitStorage()
{
    static bool done = [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        return true;
    }();
    (void)done;
}

// The budget bounds both the loop and the nesting. It is passed by value, so what a nested walk
// spends is not charged to the outer one, but each level gets at most half: 20000 gives 9999, then
// 4999, and the fourteenth nested call gets 0 and reads nothing.
inline void fuzzExercise(BlockReader& r, int budget = 20000)
{
    int tag = 0;
    while (budget-- > 0 && r.readTag(tag)) {
        // Unsigned, so a negative tag still lands on a case: -1 becomes 4294967295, remainder 3,
        // and reads a double.
        switch (static_cast<unsigned>(tag) % 11) {
        case 0:
            if (r.dictOpen()) {
                fuzzExercise(r, budget / 2);
                r.dictClose();
            }
            break;
        case 1: {
            QString s;
            r.readValue(s);
            break;
        }
        case 2: {
            QVariant v;
            r.readVariantDict(v);
            break;
        }
        case 3: {
            double d;
            r.readValue(d);
            break;
        }
        case 4: {
            QByteArray b;
            r.readRawData(b);
            break;
        }
        case 5:
            try {
                r.readObject();
            } catch (const StorageInfo::BlockParserException&) {
                // The exception stops here, so an enclosing walk sees a normal return and still
                // closes its dictionary.
                return;
            }
            break;
        case 6:
            if (r.arrayOpen()) {
                // Elements draw on the same budget as tags, so a long array shortens the rest of
                // this walk. Every way out of the loop still reaches arrayClose().
                while (budget-- > 0 && !r.dictAtEnd() && !r.hasErrorMsg()) {
                    QVariant v;
                    if (!r.readVariant(v))
                        break;
                }
                r.arrayClose();
            }
            break;
        case 7:
            if (r.dictOpen()) {
                QPen p;
                r.readPen(p);
                r.dictClose();
            }
            break;
        case 8: {
            QColor c;
            r.readValue(c);
            QPointF p;
            r.readValue(p);
            break;
        }
        case 9: {
            unsigned long long u;
            r.readValue(u);
            QRectF rc;
            r.readValue(rc);
            break;
        }
        default: {
            int i;
            r.readValue(i);
            QString t;
            r.readValueUTF8(t);
            break;
        }
        }
        if (r.hasErrorMsg())
            return;
    }
}
