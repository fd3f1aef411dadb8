// The formula object: its text, the names the text uses, and the stored forms of the text.
#include "model/shapes/ovexpression.h"

#include "model/storage/blockvalueskip.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"

namespace {
constexpr int kTagExpr = -41;
}

const QRegularExpression ExpressionImpl::_var_rx(QStringLiteral("(\\)|\\(|\\/|\\*|\\-|\\+)"));

QStringList ExpressionImpl::parseVariables(const QString& text)
{
    QStringList out;
    const QStringList parts = text.split(_var_rx, Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        bool ok = false;
        const double v = part.toDouble(&ok);
        // A part that reads as zero is taken for a name: a bare 0 is listed like one.
        if (!ok || v == 0)
            out << part;
    }
    return out;
}

bool ExpressionImpl::assign(const QString& given, bool announce)
{
    QString t = given;
    t.remove(QLatin1Char(' '));
    if (t == text)
        return false;
    text = t;
    variables = parseVariables(text);
    ready = false;
    if (announce)
        changed();
    return true;
}

ovObject ExpressionImpl::clone() const
{
    auto* e = new ExpressionImpl;
    e->text = text;
    e->variables = parseVariables(text);
    return ovObject(e);
}

void ExpressionImpl::writeDataBlock(BlockWriter& w) { w.appendValue(kTagExpr, text, QString()); }

// The text the object itself wrote: without reading it back an owner's expression written as an
// object would reopen empty. An absent tag is the empty text, which the writer leaves out.
bool ExpressionImpl::readDataBlock(BlockReader& r)
{
    QString read;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagExpr) {
            r.readValue(read);
        } else if (!skipBlockValue(r)) {
            break;
        }
    }
    assign(read, false);
    return true;
}

bool ExpressionImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    QString read;
    r.readValue(read);
    if (r.failed())
        return false;
    assign(read, false);
    return true;
}

ovExpression::ovExpression(const QString& text) : ovObject(new ExpressionImpl)
{
    // Assigned once the handle holds the object: the announcement takes a reference of its own.
    d()->assign(text, true);
}

ovExpression ovExpression::createInstance() { return ovExpression(ovObject(new ExpressionImpl)); }

QString ovExpression::expression() const { return d() ? d()->text : QString(); }

void ovExpression::setExpression(const QString& text) const
{
    if (ExpressionImpl* e = d())
        e->assign(text, true);
}

bool ovExpression::isEqual(const QString& text) const { return d() ? d()->text == text : text.isEmpty(); }

bool ovExpression::hasExpression() const { return d() && !d()->text.isEmpty(); }

QStringList ovExpression::variables() const { return d() ? d()->variables : QStringList(); }

bool ovExpression::isNeedToComplete() const
{
    const ExpressionImpl* e = d();
    if (!e || e->variables.size() != 1 || e->text.isEmpty())
        return false;
    const QChar last = e->text.back();
    return last == QLatin1Char('+') || last == QLatin1Char('-');
}

bool ovExpression::isReady() const { return d() && d()->ready; }

void ovExpression::setReady(bool ready) const
{
    if (ExpressionImpl* e = d()) {
        e->ready = ready;
        e->error = ExpressionImpl::kNoError;
    }
}

void ovExpression::resetReady() const { setReady(false); }

bool ovExpression::hasError() const { return error() != ExpressionImpl::kNoError; }

void ovExpression::setError(int code) const
{
    if (ExpressionImpl* e = d())
        e->error = code;
}

void ovExpression::clearError() const { setError(ExpressionImpl::kNoError); }

int ovExpression::error() const { return d() ? d()->error : ExpressionImpl::kNoError; }

QString ovExpression::expression(const QHash<QString, QString>& names) const
{
    QString out = expression();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString& key = it.key();
        // An empty key matches everywhere and would never end.
        if (key.isEmpty())
            continue;
        int pos = 0;
        while ((pos = out.indexOf(key, pos, Qt::CaseSensitive)) >= 0) {
            // A name after a "." is a member of another object (x.a), not the name itself.
            if (pos > 0 && out.at(pos - 1) == QLatin1Char('.')) {
                ++pos;
                continue;
            }
            out.replace(pos, key.size(), it.value());
            pos += it.value().size();
        }
    }
    return out;
}

QStringList ovExpression::variables(const QHash<QString, QString>& names) const
{
    return ExpressionImpl::parseVariables(expression(names));
}
