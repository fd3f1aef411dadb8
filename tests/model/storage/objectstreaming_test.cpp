// Objects written and read through the binary and JSON block writers and readers and through the
// in-memory snapshot form: every field comes back, and a shared object is written once and comes
// back as one object.
#include "model/block_roundtrip.h"
#include "model/object/objectlistimpl.h"
#include "model/object/ovfont.h"
#include "model/object/ovstate.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectrefscounter.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <QJsonDocument>
#include <QVariantList>
#include <gtest/gtest.h>

#include <functional>

using namespace modeltest;

namespace {

// Sends sample objects through the binary, JSON and snapshot forms and compares what comes back as
// text. cases() supplies the samples, the small write and read functions move them, and
// describeAll() makes sharing visible to a plain string comparison. A StorageInfo carries what a
// pass has written or read: the binary and JSON tests take a new one for each direction, while the
// snapshot test must hand the same one to both.
constexpr int kTag = 15;

// A text form in which each object is numbered at its first appearance, so that a shared object
// shows as the same number and a copy as a new one.
QString describe(const ovObject& o, QHash<objId, int>& numbers)
{
    if (o.isNull())
        return "null";
    const bool first = !numbers.contains(o.identity());
    // The number is given before the members are described, so an object that reaches itself ends
    // as a bare number instead of recursing without end.
    if (first)
        numbers.insert(o.identity(), numbers.size() + 1);
    QString s = QString("#%1:%2").arg(numbers.value(o.identity())).arg(o.type());
    // A repeat stops at number and type. A list holding one toy twice reads as #1 with #2 in full,
    // then #2 bare.
    if (!first)
        return s;
    // QVariantMap keeps its keys sorted, so equal properties give equal text whatever order they
    // were set in.
    if (HistToy* t = toy(o)) {
        s += " " + t->label + " " + QString::fromUtf8(QJsonDocument::fromVariant(t->props).toJson(QJsonDocument::Compact));
        if (!t->list.isNull())
            s += " list " + describe(t->list, numbers);
    } else if (o.type() == 6) {
        s += QString(" state %1").arg(ovState(o).value());
    } else if (auto* l = dynamic_cast<ObjectListImpl<ovObject>*>(o.impl())) {
        QStringList parts;
        for (const ovObject& m : l->members)
            parts << describe(m, numbers);
        s += " [" + parts.join(", ") + "]";
    }
    return s;
}

// One number table serves the whole list, so sharing between top-level objects shows too. Two
// lists {s, x} and {y, s} come out as #1 [#2, #3] | #4 [#5, #2]; a copied s would show as #6.
QString describeAll(const QList<ovObject>& objects)
{
    QHash<objId, int> numbers;
    QStringList parts;
    for (const ovObject& o : objects)
        parts << describe(o, numbers);
    return parts.join(" | ");
}

// The table ends with one entry for each distinct object reached, nested ones included; null
// handles add none. A list holding the same toy twice counts as 2.
int distinctObjects(const QList<ovObject>& objects)
{
    QHash<objId, int> numbers;
    describeAll(objects);
    for (const ovObject& o : objects)
        describe(o, numbers);
    return numbers.size();
}

// Gives a toy one property of each kind the formats must keep apart. The text holds characters
// that XML or JSON must escape, and 0.125 and 2.5 are exact in binary, so a text form can return
// them unchanged.
ovObject typedToy(const QString& label)
{
    ovObject t = makeToy(label);
    QVariantMap nested{{"inner", 2.5}};
    toy(t)->props = QVariantMap{{"count", 7},         {"ratio", 0.125}, {"flag", true},
                                {"text", "a<b>&\"c"}, {"list", QVariantList{1, "two", 3.0}},
                                {"nested", nested}};
    return t;
}

ovObject listOf(const QList<ovObject>& members)
{
    ovObjects l;
    for (const ovObject& m : members)
        l.append(m);
    return l;
}

// make is a function rather than a stored list, so each test builds its own objects. The table
// lives for the whole run and the snapshot test edits what it gets, which would otherwise spoil
// the later tests.
struct Case {
    const char* name;
    std::function<QList<ovObject>()> make;
    // A list writes every member under the same key, and the document reader keeps one value per
    // key; lists of more than one member are read by the streaming reader only.
    bool documentReader = true;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"font", [] { return QList<ovObject>{ovFont()}; }},
        {"state", [] { return QList<ovObject>{ovState(9), ovState(0)}; }},
        {"typed properties", [] { return QList<ovObject>{typedToy("typed")}; }},
        {"empty list", [] { return QList<ovObject>{listOf({})}; }},
        {"one member twice",
         [] {
             ovObject a = typedToy("twice");
             return QList<ovObject>{listOf({a, a})};
         },
         false},
        {"two lists sharing a member",
         [] {
             // s comes first in one list and last in the other, so its reference lies in a
             // different list from its full record.
             ovObject s = makeToy("shared"), x = makeToy("x"), y = makeToy("y");
             return QList<ovObject>{listOf({s, x}), listOf({y, s})};
         },
         false},
        {"nested lists of every kind",
         [] {
             // Reaches objects in two ways: through the list the toy itself holds, and through a
             // list that is a member of another list.
             ovObject t = makeToy("holder");
             toy(t)->list = listOf({ovState(3), ovFont()});
             return QList<ovObject>{listOf({t, listOf({makeToy("deep")}), ovFont()})};
         },
         false},
    };
    return table;
}

QByteArray writeBinary(const QList<ovObject>& objects, StorageInfo& s)
{
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    for (const ovObject& o : objects)
        w.appendObject(kTag, o);
    return out;
}

// Reads entries until readTag() gives false. The end of the loop alone does not tell whether the
// data ran out or a fault stopped it, so the error messages are checked afterwards.
QList<ovObject> readBinary(QByteArray bytes, StorageInfo& s)
{
    QList<ovObject> back;
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    while (r.readTag(tag))
        back << r.readObject();
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return back;
}

QByteArray writeJson(const QList<ovObject>& objects) { return writeJsonArray(objects, kTag); }

template <class Reader> QList<ovObject> readJson(Reader& r) { return readJsonArray(r); }

class ObjectStreaming : public ::testing::Test {
protected:
    void SetUp() override { initStorage(); }
};

TEST_F(ObjectStreaming, BinaryWritesSharedObjectsOnceAndReadsThemAsOne)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QList<ovObject> objects = c.make();
        StorageInfo ws(2);
        QByteArray bytes = writeBinary(objects, ws);
        EXPECT_EQ(ws.writtenObjects.size(), distinctObjects(objects));
        saveSeed("binary", QString("objects-%1.ykc").arg(c.name).replace(' ', '-'), bytes);
        StorageInfo rs(2);
        QList<ovObject> back = readBinary(bytes, rs);
        EXPECT_EQ(describeAll(back).toStdString(), describeAll(objects).toStdString());
        // One object record per distinct object: everything else was a reference.
        EXPECT_EQ(rs.readObjects.size(), distinctObjects(objects));
        StorageInfo again(2);
        // Writing the restored objects again must give the same bytes, which also catches
        // differences that the text description leaves out.
        EXPECT_EQ(hex(writeBinary(back, again)), hex(bytes));
    }
}

TEST_F(ObjectStreaming, JsonWritesReferencesAfterTheFirstAndBothReadersAgree)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QList<ovObject> objects = c.make();
        QByteArray text = writeJson(objects);
        recordJson(text);
        // Qt's document parser leaks on repeated keys, which would stop a leak-checking fuzz run
        // at its first seed; those texts are not kept as seeds.
        if (c.documentReader)
            saveSeed("json", QString("objects-%1.ykj").arg(c.name).replace(' ', '-'), text);
        QJsonParseError err;
        QJsonDocument::fromJson(text, &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << text.toStdString();
        // A shared object's data appears once; its later occurrences are references.
        EXPECT_EQ(text.count("\"objectType\""), distinctObjects(objects)) << text.toStdString();
        // The readers report faults by throwing. Catching here puts the text into the failure
        // message and lets the remaining readers and cases run.
        if (c.documentReader) try {
            StorageInfo s(5);
            BlockReaderQJSON r(text, &s);
            QList<ovObject> back = readJson(r);
            EXPECT_EQ(describeAll(back).toStdString(), describeAll(objects).toStdString()) << text.toStdString();
            EXPECT_EQ(s.readObjects.size(), distinctObjects(objects));
        } catch (const StorageInfo::BlockParserException& e) {
            ADD_FAILURE() << "document reader raised " << e.code << " on " << text.toStdString();
        }
        try {
            StorageInfo s(5);
            QDataStream in(&text, QIODevice::ReadOnly);
            BlockReaderJSON r(&in, &s);
            QList<ovObject> back = readJson(r);
            EXPECT_EQ(describeAll(back).toStdString(), describeAll(objects).toStdString()) << text.toStdString();
        } catch (const StorageInfo::BlockParserException& e) {
            ADD_FAILURE() << "streaming reader raised " << e.code << " on " << text.toStdString();
        }
    }
}

TEST_F(ObjectStreaming, SnapshotFormRestoresTheSameObjects)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QList<ovObject> objects = c.make();
        const QString before = describeAll(objects);
        // The same StorageInfo is used for writing and reading. It maps the records to the live
        // objects, so reading fills those objects again instead of creating others.
        StorageInfo s(3);
        QByteArray bytes = writeBinary(objects, s);
        EXPECT_EQ(s.mappedCount(), distinctObjects(objects));
        // Edits after the snapshot are taken back by reading it.
        for (const ovObject& o : objects) {
            if (HistToy* t = toy(o))
                t->props.clear();
            // Clearing drops the list's handles, and for some members these were the last ones in
            // the test. The later check that nothing new was created therefore also requires the
            // storage to have kept those members.
            if (auto* l = dynamic_cast<ObjectListImpl<ovObject>*>(o.impl()))
                l->members.clear();
            if (o.type() == 6)
                ovState(o).setValue(77);
        }
        QList<ovObject> back = readBinary(bytes, s);
        ASSERT_EQ(back.size(), objects.size());
        for (int i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i], objects[i]) << "the same object, by identity";
        EXPECT_EQ(describeAll(back).toStdString(), before.toStdString());
        EXPECT_TRUE(s.readObjects.isEmpty()) << "nothing new was created";
    }
}

TEST_F(ObjectStreaming, AStateKeepsItsValueThroughAnUndoSnapshot)
{
    StorageInfoKeeper::instance()->setActiveHistoryStorages(4242);
    ovObject holder = makeToy("holder");
    // The toy holds the state through a handle, so the later setValue(8) changes what the toy
    // refers to without touching the toy. The snapshot has to cover the referenced object as well.
    ovState state(5);
    toy(holder)->list = state;
    toy(holder)->createHistoryState(1, 0, false);
    state.setValue(8);
    toy(holder)->createHistoryState(2, 0, false);
    // Snapshot 1 was taken at value 5 and snapshot 2 at value 8, so going back to 1 must give 5.
    EXPECT_TRUE(toy(holder)->restoreHistoryState(1));
    EXPECT_EQ(ovState(toy(holder)->list).value(), 5u);
    // The keeper is one shared instance, so the storages opened under this number are cleared
    // before other tests run.
    StorageInfoKeeper::instance()->clearStorages(4242);
}

} // namespace
