// The JSON form the block tests write and read: one dictionary per object inside an array, since
// the document reader keeps neither the order nor the duplicates of a dictionary's keys.
#pragma once

#include "model/object/ovobject.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/objectrefscounter.h"
#include "model/storage/storageinfo.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QMap>

namespace modeltest {

inline QByteArray writeJsonArray(const QList<ovObject>& objects, int tag)
{
    QMap<unsigned long long, QString> ids;
    {
        StorageInfo s(5);
        ObjectRefsCounter counter(&s);
        for (const ovObject& o : objects)
            counter.appendObject(tag, o);
        ids = counter.idMap();
    }
    QByteArray out;
    StorageInfo s(5);
    BlockWriterJSON w(&out, ids, &s, nullptr, false);
    w.dictCreate(0);
    w.arrayCreate(1000, objects.size());
    for (const ovObject& o : objects) {
        w.dictCreate(0);
        w.appendObject(tag, o);
        w.dictClose();
    }
    w.arrayClose();
    w.dictClose();
    w.flush();
    return out;
}

// Reads what writeJsonArray wrote; a type above 0 asks the reader for objects of that type.
template <class Reader> QList<ovObject> readJsonArray(Reader& r, int type = 0)
{
    QList<ovObject> back;
    int tag = 0;
    if (!r.dictOpen() || !r.readTag(tag) || !r.arrayOpen()) {
        ADD_FAILURE() << "no array";
        return back;
    }
    while (!r.dictAtEnd() && !r.hasErrorMsg()) {
        if (!r.dictOpen())
            break;
        if (r.readTag(tag))
            back << (type > 0 ? r.readObject(type) : r.readObject());
        r.dictClose();
    }
    r.arrayClose();
    r.dictClose();
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return back;
}

} // namespace modeltest
