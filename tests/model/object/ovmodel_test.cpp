// The type registry: every number and name of the table maps both ways; numbers are file constants.
#include "model/object/ovmodel.h"
#include "model/object/ovobject.h"
#include "model/storage/objectfactory.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

const QList<int> kUnregistered = {11, 100, 101, 102, 421, 422, 423, 65536};

TEST(ObjectTypeRegistry, TableMapsBothWays)
{
    QFile f(ORVANTA_DATA_DIR "/model/object_types.tsv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QList<QByteArray> c = line.split('\t');
        int number = c[0].toInt();
        QString name = QString::fromLatin1(c[1]);
        ++rows;
        if (name.isEmpty()) {
            EXPECT_EQ(ovModel::typeToStr(number), QString("undef: %1").arg(number));
            EXPECT_EQ(ovModel::strToType(ovModel::typeToStr(number), -7), number);
            continue;
        }
        EXPECT_EQ(ovModel::typeToStr(number), name) << number;
        int expected = kUnregistered.contains(number) ? -7 : number;
        EXPECT_EQ(ovModel::strToType(name, -7), expected) << name.toStdString();
        if (!c[2].isEmpty())
            EXPECT_EQ(ovModel::strToType(QString::fromLatin1(c[2]), -7), expected) << c[2].constData();
    }
    EXPECT_EQ(rows, 116);
    // A few numbers spelled out, so a renumbering of the table itself fails here too.
    struct {
        int number;
        const char* name;
    } fixed[] = {{47, "Contour"}, {51, "GuideLine"}, {59, "Element"}, {60, "ElementData"}, {61, "Layer"},
                 {62, "Glyph"},   {66, "Package"},   {1015, "Canvas"}, {-9, "HistoryController"}, {211, "ParameterPoint"}};
    for (const auto& c : fixed)
        EXPECT_EQ(ovModel::typeToStr(c.number), QString(c.name));
}

TEST(ObjectTypeRegistry, EdgeCases)
{
    EXPECT_EQ(ovModel::typeToStr(12345), QString("undef: 12345"));
    EXPECT_EQ(ovModel::typeToStr(ovObject()), QString("undef: -1"));
    EXPECT_EQ(ovModel::strToType("Shape", 0), 59);
    EXPECT_EQ(ovModel::strToType("Element", 0), 59);
    EXPECT_EQ(ovModel::strToType("Graph", -1), -1);
    EXPECT_EQ(ovModel::strToType("glyph", 7), 7);
    ovObject released(new ObjectImpl);
    released.release();
    EXPECT_TRUE(ovModel::cloneObject(released).isNull());
}

QStringList g_messages;
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }

// Building the registry is done at every start-up: a further name without a number placeholder
// must not be run through QString::arg, whose complaint would show on every launch.
TEST(ObjectTypeRegistry, RegisteringTheTypesWarnsOfNothing)
{
    g_messages.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    ovModel::registerClasses();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ovModel::strToType("ShapeBuilderSkin", 0), 88);
    EXPECT_EQ(ovModel::strToType("undef: 9", 0), 9);
}

} // namespace
