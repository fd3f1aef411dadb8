#include "model/layer/ovtthcommand.h"

#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"

namespace {

struct CodeInfo {
    int points;
    int params;
};

CodeInfo infoOf(int code)
{
    switch (code) {
    case 1:
    case 2: return {1, 1};
    case 3:
    case 4: return {2, 2};
    case 5:
    case 6:
    case 15:
    case 16: return {2, 1};
    case 7:
    case 8: return {1, 1};
    case 13:
    case 14: return {3, 1};
    case 20:
    case 21: return {1, 3};
    case 22:
    case 23: return {1, 4};
    default: return {0, 0};
    }
}

void ensureTables()
{
    if (ts::ttCommand::code2name.empty() || ts::ttCommand::name2code.empty())
        ts::ttCommand::initTables();
}

QString keyword(int code)
{
    ensureTables();
    auto it = ts::ttCommand::code2name.find(code);
    return it == ts::ttCommand::code2name.end() ? QString() : QString::fromStdString(it->second);
}

// Names that hold a separator, a comment sign or white space are quoted. An empty name and one
// with any space the reader splits at (not only the ASCII ones) are quoted too: written bare, the
// line would read back as another command or none, and the program would lose it.
QString cmd2name(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("\"\"");
    for (const QChar c : name)
        if (c == QLatin1Char('#') || c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
            c.isSpace())
            return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

void _add_align(QString& out, int align)
{
    if (align < 0)
        return;
    out += QLatin1Char(' ') + QString::fromStdString(ts::ttCommandBasic::nameAlign(align > 4 ? 0 : align));
}

int _get_align(const QString& token)
{
    static const char* const words[] = {"round", "left", "right", "center", "double"};
    for (int i = 0; i < 5; ++i)
        if (token == QLatin1String(words[i]))
            return i;
    return -1;
}

bool _get_ppms(const QString& token, int& first, int& last)
{
    bool ok1 = false, ok2 = false;
    const int dash = token.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        first = last = token.toInt(&ok1);
        ok2 = ok1;
    } else {
        first = token.left(dash).toInt(&ok1);
        last = token.mid(dash + 1).toInt(&ok2);
    }
    return ok1 && ok2 && first != 0 && last != 0;
}

QStringList tokens(const QString& line)
{
    QStringList out;
    QString current;
    bool inToken = false;
    bool quoted = false;
    for (const QChar c : line) {
        if (quoted) {
            if (c == QLatin1Char('"')) {
                out << current;
                current.clear();
                quoted = inToken = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char('#'))
            break;
        if (c.isSpace() || c == QLatin1Char(',')) {
            if (inToken)
                out << current;
            current.clear();
            inToken = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (inToken)
                out << current;
            current.clear();
            quoted = inToken = true;
            continue;
        }
        current += c;
        inToken = true;
    }
    if (inToken)
        out << current;
    return out;
}

} // namespace

int ovTTHCommand::nodesCount() const { return infoOf(code).points; }
int ovTTHCommand::parametersCount() const { return infoOf(code).params; }
int ovTTHCommand::zoneIndex() const { return code == 1 || code == 2 ? 0 : -1; }

int ovTTHCommand::stemIndex() const
{
    switch (code) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 15:
    case 16: return 0;
    default: return -1;
    }
}

bool ovTTHCommand::isAlign() const { return code == 1 || code == 2 || code == 7 || code == 8; }
bool ovTTHCommand::isDelta() const { return code >= 20 && code <= 23; }
bool ovTTHCommand::isFinal() const { return code == 22 || code == 23; }

bool ovTTHCommand::isVertical() const
{
    switch (code) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 14:
    case 16:
    case 21:
    case 23: return true;
    default: return false;
    }
}

bool ovTTHCommand::verify() const
{
    return point_names.size() == nodesCount() && parameters.size() == parametersCount();
}

QString ovTTHCommand::toString(ts::ttInterpreter*) const
{
    if (!verify())
        return QString();
    const auto P = [this](int i) { return cmd2name(point_names.at(i)); };
    const auto S = [this](int i) { return cmd2name(parameters.at(i).toString()); };
    const auto N = [this](int i) { return QString::number(parameters.at(i).toInt()); };
    const auto A = [this](int i) { return parameters.at(i).toInt(); };
    if (isFinal()) {
        const int x = A(2), y = A(3);
        QString word = x == 0 ? QStringLiteral("fdeltav") : y == 0 ? QStringLiteral("fdeltah") : QStringLiteral("fdelta");
        QString shift = x == 0 ? QString::number(y) : y == 0 ? QString::number(x) : QStringLiteral("%1, %2").arg(x).arg(y);
        return word + QLatin1Char(' ') + P(0) + QLatin1Char(' ') + N(0) + QLatin1Char('-') + N(1) + QLatin1Char(' ') + shift;
    }
    QString out = keyword(code) + QLatin1Char(' ');
    switch (code) {
    case 1:
    case 2: out += P(0) + QLatin1Char(' ') + S(0); break;
    case 3:
    case 4:
        out += P(0) + QStringLiteral(", ") + P(1) + QLatin1Char(' ') + S(0);
        _add_align(out, A(1));
        break;
    case 5:
    case 6:
    case 15:
    case 16: out += P(0) + QStringLiteral(", ") + P(1) + QLatin1Char(' ') + S(0); break;
    case 7:
    case 8:
        out += P(0);
        _add_align(out, A(0));
        break;
    case 13:
    case 14:
        out += P(0) + QLatin1Char(' ') + P(1) + QStringLiteral(", ") + P(2);
        _add_align(out, A(0));
        break;
    case 20:
    case 21: out += P(0) + QLatin1Char(' ') + N(0) + QLatin1Char('-') + N(1) + QLatin1Char(' ') + N(2); break;
    default: break;
    }
    return out;
}

bool ovTTHCommand::fromString(const QString& line, ts::ttInterpreter* interpreter)
{
    code = 0;
    point_names.clear();
    parameters.clear();
    if (line.isEmpty())
        return false;
    const QStringList t = tokens(line);
    if (t.isEmpty())
        return false;
    ensureTables();
    auto it = ts::ttCommand::name2code.find(t[0].toStdString());
    if (it == ts::ttCommand::name2code.end())
        return false;
    code = it->second;
    const auto need = [&t](int n) { return t.size() >= n; };
    const auto align = [&t](int i) { return i < t.size() ? _get_align(t[i]) : -1; };
    switch (code) {
    case 1:
    case 2:
        if (!need(3))
            return false;
        point_names << t[1];
        parameters << t[2];
        if (interpreter &&
            ts::ttInterpreter::findZone(t[2].toStdString(), interpreter->zones(code == 1)) < 0) {
            code = 8;
            parameters = {QVariant(0)};
        }
        return true;
    case 3:
    case 4:
        if (!need(4))
            return false;
        point_names << t[1] << t[2];
        parameters << t[3] << align(4);
        return true;
    case 5:
    case 6:
    case 15:
    case 16:
        if (!need(4))
            return false;
        point_names << t[1] << t[2];
        parameters << t[3];
        return true;
    case 7:
    case 8:
        if (!need(2))
            return false;
        point_names << t[1];
        parameters << align(2);
        return true;
    case 13:
    case 14:
        if (!need(4))
            return false;
        point_names << t[1] << t[2] << t[3];
        parameters << align(4);
        return true;
    case 20:
    case 21: {
        int first = 0, last = 0;
        if (!need(4) || !_get_ppms(t[2], first, last))
            return false;
        point_names << t[1];
        parameters << first << last << t[3].toInt();
        return true;
    }
    case 22:
    case 23: {
        int first = 0, last = 0;
        if (!need(4) || !_get_ppms(t[2], first, last))
            return false;
        const int v = t[3].toInt();
        const int w = t.size() > 4 ? t[4].toInt() : 0;
        int x = v, y = 0;
        if (w != 0) {
            y = w;
        } else if (t[0] == QLatin1String("fdeltav")) {
            x = 0;
            y = v;
        }
        point_names << t[1];
        parameters << first << last << x << y;
        return true;
    }
    default: return false;
    }
}
