// The formula object and the numeric property that carries one: assignment, the names a text
// uses, readiness and error codes, substitution, and both stored forms of each.
#include "model/block_roundtrip.h"
#include "model/object/ovchangescontroller.h"
#include "model/shapes/ovexpression.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <cmath>
#include <limits>

using namespace modeltest;

namespace {

// error() gives this value when no evaluation error is held: on a fresh expression, on a clone and
// after clearError(). Zero is therefore not the idle code, and the tests compare with this
// constant instead.
constexpr int kNoError = 16777215;

// The change list belongs to one controller shared by the whole process, so it is emptied on both
// sides of each test. An object left over from an earlier test could otherwise make announced()
// answer true here.
class Expression : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovChangesController::instance()->clearChanges();
    }
    void TearDown() override { ovChangesController::instance()->clearChanges(); }

    // Scans what has gathered in the change list since the last clearChanges(). A false answer
    // says something about one particular call only if the list was cleared just before that call.
    static bool announced(const ovObject& o)
    {
        for (const ovObject& c : ovChangesController::instance()->changes())
            if (c == o)
                return true;
        return false;
    }
};

struct VariablesCase {
    const char* text;
    QStringList names;
};

// A part is dropped only when it reads as a number other than zero: "(width-10)/2" splits into
// width, 10 and 2 and leaves width, while the 0 of "x*0" stays as a name. Repeats are kept in the
// order they occur. Comma, ^ and < do not separate, so "min(a,b)" gives min and "a,b", and "a^2<b"
// is one name.
TEST_F(Expression, NamesAreThePartsBetweenOperatorsThatAreNotNonZeroNumbers)
{
    const VariablesCase cases[] = {
        {"(width-10)/2", {"width"}},
        {"top.guide+20", {"top.guide"}},
        {"a+a", {"a", "a"}},
        {"x*0", {"x", "0"}},
        {"0.0+000", {"0.0", "000"}},
        {"12.5", {}},
        {"1e3*2", {}},
        {"-width", {"width"}},
        {"", {}},
        {"min(a,b)", {"min", "a,b"}},
        {"a^2<b", {"a^2<b"}},
        {"((a))", {"a"}},
        {"pin.x-rsb*2", {"pin.x", "rsb"}},
        // Spaces go with the assignment, other white space stays inside a name.
        {"a\t+ b", {"a\t", "b"}},
    };
    for (const VariablesCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ovExpression e(QString::fromUtf8(c.text));
        EXPECT_EQ(e.variables(), c.names);
        // The static parser is handed the stored text, not the raw case text, because spaces are
        // removed by the assignment. Both ways must then give the same list.
        EXPECT_EQ(ExpressionImpl::parseVariables(e.expression()), c.names);
    }
}

TEST_F(Expression, AssignmentDropsSpacesAndAnEqualTextChangesNothing)
{
    const ovExpression e = ovExpression::createInstance();
    ASSERT_TRUE(e.d());
    EXPECT_EQ(e.type(), 84);
    EXPECT_FALSE(e.hasExpression());
    e.setExpression("a + b");
    EXPECT_EQ(e.expression(), QString("a+b"));
    EXPECT_TRUE(announced(e));
    // The order matters: setReady(true) drops a held error, so the -2 has to be set after it for
    // the expression to be ready and carry an error at once.
    e.setReady(true);
    e.setError(-2);
    ovChangesController::instance()->clearChanges();
    e.setExpression("a+b");
    // The spaces go before the comparison with the stored text, so " a +b " counts as equal to
    // "a+b" and leaves readiness, error and change list as they are.
    e.setExpression(" a +b ");
    EXPECT_FALSE(announced(e));
    EXPECT_TRUE(e.isReady());
    EXPECT_EQ(e.error(), -2);
    // A new text is not evaluated yet, and the last evaluation's error stays until one is.
    e.setExpression("a+c");
    EXPECT_TRUE(announced(e));
    EXPECT_FALSE(e.isReady());
    EXPECT_EQ(e.error(), -2);
    EXPECT_EQ(e.variables(), QStringList({"a", "c"}));
    // Copies of a handle are one expression.
    const ovExpression copy(static_cast<const ovObject&>(e));
    copy.setExpression("z");
    EXPECT_EQ(e.expression(), QString("z"));
}

// Three calls drop a held error: setReady(true), resetReady() and clearError(). The error is set
// anew before each of them, because the call before has already removed it and the check would
// otherwise prove nothing.
TEST_F(Expression, ReadinessAndErrorCodes)
{
    const ovExpression e("w");
    EXPECT_EQ(e.error(), kNoError);
    EXPECT_FALSE(e.hasError());
    EXPECT_FALSE(e.isReady());
    e.setError(-2);
    EXPECT_TRUE(e.hasError());
    e.setReady(true);
    EXPECT_TRUE(e.isReady());
    EXPECT_FALSE(e.hasError());
    e.setError(-2);
    e.resetReady();
    EXPECT_FALSE(e.isReady());
    EXPECT_FALSE(e.hasError());
    e.setError(7);
    e.clearError();
    EXPECT_EQ(e.error(), kNoError);
}

// Two conditions must hold together: the text ends in + or -, and variables() would give exactly
// one name. "10+" fails because 10 is a non-zero number and no name, "a+b-" because it has two
// names, and "width+10" because the sign is not last.
TEST_F(Expression, OnlyASingleNameWithATrailingSignNeedsCompleting)
{
    const struct {
        const char* text;
        bool complete;
    } cases[] = {{"width+", true}, {"width-", true}, {"width+10", false}, {"a+b-", false},
                 {"10+", false},   {"width", false}, {"", false},         {"-", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ovExpression(QString::fromUtf8(c.text)).isNeedToComplete(), c.complete) << c.text;
}

TEST_F(Expression, NullAndReleasedExpressionsReadAsEmpty)
{
    const ovExpression null;
    EXPECT_TRUE(null.isEqual(""));
    EXPECT_FALSE(null.isEqual("a"));
    EXPECT_TRUE(null.expression().isEmpty());
    EXPECT_TRUE(null.variables().isEmpty());
    EXPECT_FALSE(null.hasExpression());
    EXPECT_FALSE(null.isReady());
    // Assigning through a null handle creates no expression behind it; the text is simply lost and
    // the handle stays null.
    null.setExpression("a");
    EXPECT_TRUE(null.isNull());

    const ovExpression held("a + b");
    EXPECT_TRUE(held.isEqual("a+b"));
    // isEqual() compares its argument as given. Spaces are removed from the stored text but not
    // from the argument, so the very text that was assigned does not match, and case counts as
    // well.
    EXPECT_FALSE(held.isEqual("a + b"));
    EXPECT_FALSE(held.isEqual("A+B"));
    held.release();
    EXPECT_TRUE(held.isEqual(""));
    EXPECT_TRUE(held.expression().isEmpty());
    EXPECT_TRUE(held.variables().isEmpty());
    EXPECT_FALSE(held.hasExpression());
}

// An occurrence right after a dot is a member and is left alone, so "a+x.a" becomes "b+x.a". The
// search resumes behind the inserted text: with a replaced by aa, "a*a-a" ends as "aa*aa-aa"
// instead of growing without end. An empty name is ignored, while an empty replacement deletes the
// name. Each case has at most one pair, so the unspecified order of a QHash cannot affect a
// result.
TEST_F(Expression, SubstitutionSkipsMembersAndGoesOnBehindWhatItInserted)
{
    const struct {
        const char* text;
        QHash<QString, QString> names;
        const char* result;
        QStringList variables;
    } cases[] = {
        {"a+x.a", {{"a", "b"}}, "b+x.a", {"b", "x.a"}},
        {"a", {{"a", "aa"}}, "aa", {"aa"}},
        {"a*a-a", {{"a", "aa"}}, "aa*aa-aa", {"aa", "aa", "aa"}},
        // Not whole names: w matches inside width too.
        {"width-w", {{"w", "q"}}, "qidth-q", {"qidth", "q"}},
        {".a+a", {{"a", "c"}}, ".a+c", {".a", "c"}},
        {"a+b", {}, "a+b", {"a", "b"}},
        {"a+b", {{"", "x"}}, "a+b", {"a", "b"}},
        {"a+b", {{"a", ""}}, "+b", {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ovExpression e(QString::fromUtf8(c.text));
        EXPECT_EQ(e.expression(c.names), QString::fromUtf8(c.result));
        EXPECT_EQ(e.variables(c.names), c.variables);
        EXPECT_EQ(e.expression(), QString::fromUtf8(c.text)) << "the stored text stays";
    }
}

// A clone takes over the text alone. Readiness and error describe an evaluation of the original,
// so the copy starts as a fresh expression does: not ready, and with kNoError.
TEST_F(Expression, CloneIsIndependentAndNotEvaluated)
{
    const ovExpression e("top+1");
    e.setReady(true);
    e.setError(-2);
    const ovExpression c(e.d()->clone());
    ASSERT_TRUE(c.d());
    EXPECT_NE(c.impl(), e.impl());
    EXPECT_EQ(c.expression(), QString("top+1"));
    EXPECT_EQ(c.variables(), QStringList({"top"}));
    EXPECT_FALSE(c.isReady());
    EXPECT_EQ(c.error(), kNoError);
    c.setExpression("b");
    EXPECT_EQ(e.expression(), QString("top+1"));
}

TEST_F(Expression, FactoryAndTypeRegistryKnowIt)
{
    bool ok = false;
    const ovExpression e(ovObjectFactory().createObject(84, &ok));
    EXPECT_TRUE(ok);
    // This has to be asserted before the text is read: a null handle also reads as empty, so the
    // next check would pass even if the factory had made nothing usable.
    ASSERT_TRUE(e.d());
    EXPECT_TRUE(e.expression().isEmpty());
    EXPECT_EQ(ovModel::typeToStr(84), QString("Expression"));
}

// --- stored forms ---------------------------------------------------------------------------------

constexpr int kTag = 15;

// All objects are appended under the same tag with nothing else between them, so the reader can
// take tag and object in turn until the bytes run out. readBinary() must use the same StorageInfo
// number.
QByteArray writeBinary(const QList<ovObject>& objects)
{
    QByteArray out;
    StorageInfo s(2);
    BlockWriterYKC w(&out, &s, nullptr);
    for (const ovObject& o : objects)
        w.appendObject(kTag, o);
    return out;
}

// The bytes come by value because the reader wants a pointer to a modifiable array. The tag's
// value is not checked. The loop ends when readTag() returns false, and the error check behind it
// catches a list that ended early because reading failed.
QList<ovObject> readBinary(QByteArray bytes)
{
    QList<ovObject> back;
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    while (r.readTag(tag))
        back << r.readObject();
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return back;
}

// Every reader of both forms gives the same objects back.
template <class Check> void everyForm(const QList<ovObject>& objects, const char* seed, Check check)
{
    const QByteArray bytes = writeBinary(objects);
    saveSeed("binary", QString("%1.ykc").arg(seed), bytes);
    {
        SCOPED_TRACE("binary");
        const QList<ovObject> back = readBinary(bytes);
        // An ASSERT that fails inside check leaves only that lambda, so the comparison of the
        // rewritten bytes and the JSON forms below still run.
        check(back);
        EXPECT_EQ(hex(writeBinary(back)), hex(bytes)) << "written again, the same bytes";
    }
    QByteArray text = writeJsonArray(objects, kTag);
    recordJson(text);
    saveSeed("json", QString("%1.ykj").arg(seed), text);
    // Both JSON readers report malformed input by throwing. Each has its own try block, so a text
    // that one of them rejects is still tried on the other, and the failure names the reader.
    try {
        SCOPED_TRACE("json document");
        StorageInfo s(5);
        BlockReaderQJSON r(text, &s);
        check(readJsonArray(r));
    } catch (const StorageInfo::BlockParserException& e) {
        ADD_FAILURE() << "document reader raised " << e.code << " on " << text.toStdString();
    }
    try {
        SCOPED_TRACE("json stream");
        StorageInfo s(5);
        QDataStream in(&text, QIODevice::ReadOnly);
        BlockReaderJSON r(&in, &s);
        check(readJsonArray(r));
    } catch (const StorageInfo::BlockParserException& e) {
        ADD_FAILURE() << "streaming reader raised " << e.code << " on " << text.toStdString();
    }
}

// writeDataBlock() writes an object's own entries without a tag around them, so an empty
// expression gives no bytes at all. In the JSON array both objects are present, yet the "expr" key
// appears once, for the second.
TEST_F(Expression, AnEmptyTextWritesNoEntry)
{
    const ovExpression empty = ovExpression::createInstance();
    const ovExpression full("a+b");
    QByteArray e, f;
    StorageInfo s(2);
    BlockWriterYKC we(&e, &s, nullptr);
    empty.d()->writeDataBlock(we);
    BlockWriterYKC wf(&f, &s, nullptr);
    full.d()->writeDataBlock(wf);
    EXPECT_TRUE(e.isEmpty()) << hex(e).constData();
    EXPECT_FALSE(f.isEmpty());
    const QByteArray text = writeJsonArray({empty, full}, kTag);
    EXPECT_EQ(text.count("\"expr\""), 1) << text.constData();
}

TEST_F(Expression, TextComesBackFromEveryForm)
{
    // The empty expression sits between filled ones, so a reader that skipped it would give three
    // objects and shift the rest. The third text has non-ASCII letters, quotes, < and &, which the
    // JSON form must escape or carry unchanged; the fourth has a tab, which assignment does not
    // strip.
    const QList<ovObject> objects = {ovExpression("(width-10)/2"), ovExpression::createInstance(),
                                     ovExpression(QString::fromUtf8("\xc3\xa9t\xc3\xa9+\"q\"<1&")),
                                     ovExpression("a\t+b")};
    everyForm(objects, "expressions", [&](const QList<ovObject>& back) {
        ASSERT_EQ(back.size(), objects.size());
        for (int i = 0; i < back.size(); ++i) {
            const ovExpression e(back[i]);
            ASSERT_TRUE(e.d()) << i;
            EXPECT_EQ(e.expression(), ovExpression(objects[i]).expression()) << i;
            EXPECT_EQ(e.variables(), ovExpression(objects[i]).variables()) << i;
            EXPECT_FALSE(e.isReady());
        }
    });
}

// The older block is a bare QString as QDataStream writes it. Reading it must remove spaces as
// setExpression() does, or the stored "top + 2" would differ from the same formula typed today.
TEST_F(Expression, OlderLayoutBlockIsOneTextWithItsSpacesRemoved)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QString("top + 2");
    }
    StorageInfo s(2);
    BlockReader_BinaryFormatVersion_2015 r(&bytes, &s);
    const ovExpression e = ovExpression::createInstance();
    EXPECT_TRUE(e.d()->readDataBlock_BinaryFormatVersion_2015(r));
    EXPECT_EQ(e.expression(), QString("top+2"));
    EXPECT_EQ(e.variables(), QStringList({"top"}));

    // Cut inside the text: the read fails and the expression keeps its text.
    QByteArray cut = bytes.left(bytes.size() - 3);
    // The seven characters take 4 length bytes and 14 bytes of UTF-16, 18 in all. With 15 left,
    // the length still promises 14 bytes but the stream ends inside the sixth character.
    BlockReader_BinaryFormatVersion_2015 shortReader(&cut, &s);
    EXPECT_FALSE(e.d()->readDataBlock_BinaryFormatVersion_2015(shortReader));
    EXPECT_EQ(e.expression(), QString("top+2"));
}

// --- the numeric property -------------------------------------------------------------------------

ovPropertyDouble named(const char* name, double value, const char* attr, const char* expr)
{
    // The constructor with name and attribute gives the property an expression object to fill. One
    // made from a value alone has a null expression, and setExpression() on that would do nothing.
    ovPropertyDouble p(QString::fromUtf8(name), value, QString::fromUtf8(attr), ovObject());
    p.expression().setExpression(QString::fromUtf8(expr));
    return p;
}

TEST_F(Expression, PropertyKeepsNameAttributeValueAndFormulaInEveryForm)
{
    // readAttr is what objectAttr() must give after reading. Only the second row, w with x, stores
    // an attribute of its own; where the attribute equals the name or is empty, the name stands in
    // for it, as "zero" shows.
    const struct {
        const char* name;
        double value;
        const char* attr;
        const char* expr;
        const char* readAttr;
    } cases[] = {
        {"w", 20, "w", "stem * 2", "w"},
        {"w", 0, "x", "", "x"},
        {"zero", 0, "", "a+b", "zero"},
        {"neg", -12.25, "neg", "(left.guide-10)/2", "neg"},
        {"", 7.5, "", "q", ""},
    };
    QList<ovObject> objects;
    for (const auto& c : cases)
        objects << named(c.name, c.value, c.attr, c.expr);
    const QByteArray text = writeJsonArray(objects, 52);
    // The name is not written again as the attribute, and a zero is written all the same.
    EXPECT_EQ(text.count("\"objectAttr\""), 1) << text.constData();
    EXPECT_EQ(text.count("\"value\""), int(std::size(cases))) << text.constData();
    // Four of the five rows carry a formula. The second row's empty one writes no entry.
    EXPECT_EQ(text.count("\"expression\""), 4) << text.constData();
    everyForm(objects, "number-properties", [&](const QList<ovObject>& back) {
        ASSERT_EQ(back.size(), int(std::size(cases)));
        for (int i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const ovPropertyDouble p(back[i]);
            ASSERT_TRUE(p.d());
            EXPECT_EQ(p.name(), QString::fromUtf8(cases[i].name));
            EXPECT_EQ(p.objectAttr(), QString::fromUtf8(cases[i].readAttr));
            EXPECT_EQ(p.value(), cases[i].value);
            EXPECT_EQ(p.expression().expression(), ovPropertyDouble(objects[i]).expression().expression());
            // The type and identity checks are limited to rows with a formula, as the others have
            // no stored expression. The object read back must be a new one, or editing the copy's
            // formula would change the source's.
            if (p.expression().hasExpression()) {
                EXPECT_EQ(p.expression().type(), 84);
                EXPECT_NE(p.expression().impl(), ovPropertyDouble(objects[i]).expression().impl());
            }
        }
    });
}

TEST_F(Expression, PropertyWithoutFormulaWritesNoExpressionEntry)
{
    auto block = [](const ovPropertyDouble& p) {
        QByteArray out;
        StorageInfo s(2);
        BlockWriterYKC w(&out, &s, nullptr);
        p.d()->writeDataBlock(w);
        return out;
    };
    const ovPropertyDouble bare(4);
    bare.setName("p");
    const QByteArray none = block(bare);
    // The two properties are built differently, one with a null expression and one with an empty
    // expression object and an attribute equal to its name. None of that may reach the bytes.
    EXPECT_EQ(hex(block(named("p", 4, "p", ""))), hex(none)) << "an empty formula is no formula";
    const QByteArray withFormula = block(named("p", 4, "p", "q"));
    EXPECT_GT(withFormula.size(), none.size());
    // The formula is written behind the other entries, so the block without one is an exact prefix
    // of the block with one.
    EXPECT_TRUE(withFormula.startsWith(none)) << hex(withFormula).constData();
}

// A property read again from its own earlier block (as history does) gets that block's formula,
// the empty one included, in the expression object it already holds.
TEST_F(Expression, ReadingAnEarlierBlockRestoresTheFormula)
{
    const ovPropertyDouble p = named("w", 3, "w", "");
    QByteArray before;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&before, &s, nullptr);
        p.d()->writeDataBlock(w);
    }
    const ovExpression held = p.expression();
    held.setExpression("a+1");
    p.setValue(9);
    StorageInfo s(2);
    BlockReaderYKC r(&before, &s);
    // The block was saved before the formula was set and has no expression entry. Reading it must
    // therefore empty the formula by itself; if it only acted on entries it finds, "a+1" would
    // survive the step back.
    ASSERT_TRUE(p.d()->readDataBlock(r));
    EXPECT_EQ(p.value(), 3);
    // The text has to change inside the existing object. A replacement would leave held, and any
    // other handle taken earlier, with the old formula.
    EXPECT_EQ(p.expression().impl(), held.impl());
    EXPECT_TRUE(held.expression().isEmpty());
}

TEST_F(Expression, PropertyOperations)
{
    const ovPropertyDouble p("w", 5, "x", ovObject());
    EXPECT_EQ(p.varName(), QString("w"));
    p.setVarPrefix("m");
    EXPECT_EQ(p.varName(), QString("m.w"));
    ASSERT_TRUE(p.expression().d());
    EXPECT_FALSE(p.expression().hasExpression());
    EXPECT_TRUE(ovPropertyDouble(5).expression().isNull());
    EXPECT_TRUE(ovPropertyDouble(ovPropertyDouble::createInstance()).expression().isNull());
    EXPECT_TRUE(ovPropertyDouble().expression().isNull());
    EXPECT_EQ(ovPropertyDouble().value(), 0);

    p.expression().setExpression("a");
    const ovPropertyDouble c(p.d()->clone());
    ASSERT_TRUE(c.d());
    EXPECT_EQ(c.name(), QString("w"));
    // The clone's attribute is its name, not the original's "x". Its formula is not copied either:
    // it gets an empty expression object of its own, although the original holds "a".
    EXPECT_EQ(c.objectAttr(), QString("w"));
    EXPECT_EQ(c.value(), 5);
    ASSERT_TRUE(c.expression().d());
    EXPECT_FALSE(c.expression().hasExpression());
    EXPECT_NE(c.expression().impl(), p.expression().impl());

    // The formula follows the property's changes.
    const ObjectImpl::ObjectImplExtData* ext = p.impl()->extData();
    ASSERT_TRUE(ext);
    EXPECT_TRUE(ext->dependents.contains(p.expression().impl()));

    ovChangesController::instance()->clearChanges();
    p.setValue(5);
    EXPECT_FALSE(announced(p));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    p.setValue(nan);
    EXPECT_TRUE(announced(p));
    ovChangesController::instance()->clearChanges();
    p.setValue(nan);
    EXPECT_TRUE(announced(p)) << "a NaN is never equal to the NaN held";
    EXPECT_TRUE(std::isnan(p.value()));
}

TEST_F(Expression, FrozenParametersKeepTheirValue)
{
    // The flag is shared by the whole process. The destructor turns it off on every way out of the
    // test, so later tests do not run with frozen values. While it is on, a value given to the
    // constructor and one set afterwards both read as 0.
    struct Freeze {
        Freeze() { ovPreferences::_developerNoParameters = true; }
        ~Freeze() { ovPreferences::_developerNoParameters = false; }
    } freeze;
    const ovPropertyDouble a("a", 5, "a", ovObject());
    EXPECT_EQ(a.value(), 0);
    a.setValue(5);
    EXPECT_EQ(a.value(), 0);
}

} // namespace
