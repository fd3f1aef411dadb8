// Custom tables compiled from their TTX text and decompiled from their bytes through the scripting
// runtime's interface: without a runtime nothing happens; with a stand-in runtime that runs
// Debian's fontTools out of process, the bytes equal fontTools' own import of the same text.
#include "model/model_test_helpers.h"

#include "model/font/ovcustomtable.h"
#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/object/pyevaluator.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// Every run is one python3 process: prologue, code and variables go in as JSON data.
class ProcessEvaluator : public PyEvaluator {
public:
    // Construction only stores the prologue and counts the object. The prologue is sent again with
    // each calc(), because no Python process survives from one call to the next.
    explicit ProcessEvaluator(const char* prologue) : m_prologue(QString::fromUtf8(prologue)) { ++made; }
    ~ProcessEvaluator() override { ++deleted; }
    // State passes between two calls only through m_vars: it goes out with the request and is
    // replaced by what the script sends back. The return value is true only when the script
    // answered and its error text is empty.
    bool calc(const QString& code) override
    {
        QJsonObject request;
        request.insert(QStringLiteral("prologue"), m_prologue);
        request.insert(QStringLiteral("code"), code);
        request.insert(QStringLiteral("vars"), QJsonObject::fromVariantMap(m_vars));
        QByteArray out;
        const int rc = modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/py_evaluator.py")}, &out,
                                            QJsonDocument(request).toJson(QJsonDocument::Compact));
        const QJsonObject answer = QJsonDocument::fromJson(out).object();
        // Output that is not JSON parses to an empty object, so it counts as a failure just like a
        // nonzero exit code. Without this check an empty answer would wipe m_vars, leave the error
        // text empty and be reported as success.
        if (rc != 0 || answer.isEmpty()) {
            m_error = QStringLiteral("the runtime did not answer");
            return false;
        }
        // The variables are replaced, not merged, so a name absent from the answer falls back in
        // getVariable(). They are taken over even when the run reports an error.
        m_vars = answer.value(QStringLiteral("vars")).toObject().toVariantMap();
        m_error = answer.value(QStringLiteral("error")).toString();
        return m_error.isEmpty();
    }
    QVariant getVariable(const QString& name, const QVariant& fallback) override { return m_vars.value(name, fallback); }
    void setVariable(const QString& name, const QVariant& value) override { m_vars.insert(name, value); }
    QString errorText() const override { return m_error; }

    static int made;
    static int deleted;

private:
    QString m_prologue;
    QVariantMap m_vars;
    QString m_error;
};
int ProcessEvaluator::made = 0;
int ProcessEvaluator::deleted = 0;

// Gives the reference bytes for compile(). The script prints them as hex, and fromHex() skips
// characters that are not hex digits, such as a final newline. An empty array means the run
// failed, so callers check for that before comparing.
QByteArray fontToolsCompile(const QString& tag, const QString& xml)
{
    QJsonObject request;
    request.insert(QStringLiteral("tag"), tag);
    request.insert(QStringLiteral("xml"), xml);
    QByteArray out;
    if (modeltest::runPython({QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/custom_table_oracle.py")}, &out,
                             QJsonDocument(request).toJson(QJsonDocument::Compact)) != 0)
        return QByteArray();
    return QByteArray::fromHex(out);
}

class CustomTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        PyEvaluator::registerMaker([](const char* prologue) { return new ProcessEvaluator(prologue); });
        errors.clear();
        // The lambda captures the fixture, which gtest destroys after each test. TearDown()
        // therefore has to disconnect it, or a later signal would append to a list that no longer
        // exists.
        connection = QObject::connect(ovModel::instance(), &ovModel::signalError,
                                      [this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        PyEvaluator::registerMaker(nullptr);
    }
    QStringList errors;
    QMetaObject::Connection connection;
};

TEST_F(CustomTables, WithoutARuntimeNothingChanges)
{
    // Takes away the maker that SetUp() has just registered. Text and bytes are both filled in
    // below, so each direction has input it could convert and must still leave alone.
    PyEvaluator::registerMaker(nullptr);
    EXPECT_FALSE(g_bPythonIsPresent);
    ovCustomTable t;
    t.tag = QStringLiteral("meta");
    t.xml = QStringLiteral("<text tag=\"dlng\">Latn</text>");
    t.data = QByteArray("\x01\x02", 2);
    QString error = QStringLiteral("untouched");
    EXPECT_FALSE(t.compile(nullptr, error, QString()));
    EXPECT_FALSE(t.decompile(nullptr, error, {}));
    EXPECT_EQ(t.data, QByteArray("\x01\x02", 2));
    EXPECT_EQ(t.xml, QStringLiteral("<text tag=\"dlng\">Latn</text>"));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_TRUE(ovCustomTable::decompileAll({{"meta", "\x00"}}).isEmpty());
}

// Quotes, triple quotes and backslashes in the text reach fontTools as data, unchanged.
TEST_F(CustomTables, TextCompilesToTheBytesOfFontToolsAndBack)
{
    const struct {
        const char* tag;
        const char* xml;
    } cases[] = {
        {"meta", "<text tag=\"dlng\">\n  Latn,Cyrl\n</text>"},
        {"meta", "<hexdata tag=\"appl\">\n  0102\n</hexdata>\n<text tag=\"slng\">\n  a\"b'''c\\d \"\"\" x\\n')\n</text>"},
        {"zzzz", "<hexdata>\n  0102abff\n</hexdata>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ovCustomTable t;
        t.tag = QString::fromUtf8(c.tag);
        t.xml = QString::fromUtf8(c.xml);
        QString error;
        ASSERT_TRUE(t.compile(nullptr, error, QString())) << error.toStdString();
        const QByteArray expected = fontToolsCompile(t.tag, t.xml);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(t.data.toHex(), expected.toHex());

        ovCustomTable back;
        back.tag = t.tag;
        back.data = t.data;
        ASSERT_TRUE(back.decompile(nullptr, error, {})) << error.toStdString();
        EXPECT_FALSE(back.xml.startsWith(QLatin1String("<?xml"))) << "the declaration line is dropped";
        ASSERT_TRUE(back.compile(nullptr, error, QString())) << error.toStdString();
        EXPECT_EQ(back.data.toHex(), t.data.toHex());
    }
    // Both counters are static and keep growing over all tests in the process, so they are
    // compared with each other and not with a fixed number.
    EXPECT_EQ(ProcessEvaluator::made, ProcessEvaluator::deleted) << "evaluators made for a call are deleted";
}

TEST_F(CustomTables, AFailedRunGivesItsErrorText)
{
    ovCustomTable t;
    t.tag = QStringLiteral("meta");
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end. Five bytes are too few for the header of a meta table, so reading it
    // fails.
    t.data = QByteArray("\x00\x00\x00\x01\xff", 5);
    QString error;
    EXPECT_FALSE(t.decompile(nullptr, error, {}));
    EXPECT_FALSE(error.isEmpty());
    t.xml = QStringLiteral("<unknown/>");
    error.clear();
    EXPECT_FALSE(t.compile(nullptr, error, QString()));
    EXPECT_FALSE(error.isEmpty());
}

// A table fontTools cannot read stays in the font as its raw bytes, and the font says so.
TEST_F(CustomTables, OpeningAFontDecompilesItsTablesAndKeepsADamagedOneRaw)
{
    ovGlyph::initStaticData();
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    style->source.kind = 4;
    const std::string damaged("\x00\x00\x00\x01\xff", 5);
    font->tables["meta"] = damaged;
    font->tables["zzzz"] = std::string("\x01\x02", 2);
    // The raw tables have to be in the font before the wrapper is built on it, since the wrapper's
    // list is made from them.
    ovPackage p(package.get());
    QList<ovCustomTable>* tables = p.tables();
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->size(), 2);
    EXPECT_EQ(tables->at(p.findTable(QStringLiteral("meta"))).data, QByteArray(damaged.data(), int(damaged.size())));
    EXPECT_TRUE(tables->at(p.findTable(QStringLiteral("meta"))).xml.isEmpty());
    EXPECT_TRUE(tables->at(p.findTable(QStringLiteral("zzzz"))).xml.contains(QLatin1String("0102")));
    // Two tables were read but only the damaged one may report. The two good bytes of zzzz come
    // out as a hex dump, which is why its text contains 0102.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Table 'meta' decompile error: "))) << errors.front().toStdString();
    // The wrapper was made from the bare pointer of package, so it lets go before the package is
    // destroyed, and the static glyph data goes last.
    p = ovPackage();
    package.reset();
    ovGlyph::destroyStaticData();
}

} // namespace
