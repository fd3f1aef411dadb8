/*
 * Writes block data as JSON text. m_kinds and m_counts are parallel stacks with one entry per open
 * level, telling what the level is and how many entries it has, and they decide commas, wrappers
 * and closing brackets. An entry calls _check_comma before its text goes to _put_str, which holds
 * the latest pieces back in m_pending so that a comma can join the line before it. Inside an array
 * a keyed entry is wrapped in an object of its own, as JSON array elements have no keys. Each
 * dictCreate and each successful arrayCreate needs its matching close.
 */
#include "model/storage/blockwriterjson.h"

#include "model/storage/ovgraphics.h"
#include "model/storage/storageinfo.h"
#include "model/storage/tagtypes.h"
#include "tessaron/support/Strings.h"

#include <QBuffer>
#include <QRegularExpression>
#include <cmath>

namespace {

// Stands for an empty map key. It must match the text that BlockReaderQJSON::readVariant turns
// back into an empty key.
const QString kEmptyKey = QStringLiteral("_._empty-key_._");

// A relative test: near 1 the values may differ by about 1e-12, near 1000 by about 1e-9. Against 0
// only an exact 0 is equal.
bool fuzzyEqual(double a, double b) { return std::fabs(a - b) * 1000000000000. <= qMin(std::fabs(a), std::fabs(b)); }

bool pointCoordEqual(double a, double b)
{
    // The relative test would call 0 and 1e-20 different, so a zero coordinate is compared by
    // absolute distance.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return fuzzyEqual(a, b);
}

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

} // namespace

BlockWriterJSON::BlockWriterJSON(QTextStream* output, const QMap<unsigned long long, QString>& objectNames,
                                 StorageInfo* storage, ProgressNotifier* progress, bool, bool indented)
    : BlockWriter(storage, progress, 2), m_output(output), m_ownsOutput(false), m_objectNames(objectNames),
      m_indented(indented)
{
    // The bottom entry stands for the level outside the document. It is never closed, so last() on
    // both stacks stays valid.
    m_kinds.append(kindDictionary);
    m_counts.append(0);
}

BlockWriterJSON::BlockWriterJSON(QByteArray* bytes, const QMap<unsigned long long, QString>& objectNames,
                                 StorageInfo* storage, ProgressNotifier* progress, bool indented)
    : BlockWriterJSON(nullptr, objectNames, storage, progress, false, indented)
{
    m_output = new QTextStream(bytes, QIODevice::WriteOnly);
    // QTextStream would otherwise encode with the system's locale, while JSON is read back as
    // UTF-8.
    m_output->setCodec("UTF-8");
    m_ownsOutput = true;
}

BlockWriterJSON::~BlockWriterJSON()
{
    // A writer dropped before its document was finished closes what is open and writes out what
    // it holds, so the text is never cut off in the middle.
    while (m_kinds.size() > 1) {
        if (m_kinds.last() == kindArray)
            arrayClose();
        else
            dictClose();
    }
    // Skipped when nothing was written since the last flush.
    if (!m_flushed)
        flush();
    if (m_ownsOutput)
        delete m_output;
}

void BlockWriterJSON::flush()
{
    m_flushed = true;
    if (!m_output)
        return;
    // Pieces are whole tokens or whole pairs, so the line breaks put between them here do not
    // change the JSON, even without indentation.
    for (const QString& p : m_pending)
        *m_output << p << '\n';
    m_pending.clear();
    m_output->flush();
}

// count is the starting indentation in spaces and width the spaces added per level: with 4 and 2
// the first nested level starts at 6. Changing the width while levels are open would make
// popIndent remove a different amount than pushIndent added.
void BlockWriterJSON::setIndent(int count, int width)
{
    m_indentText = count > 0 ? QString(count, QLatin1Char(' ')) : QString();
    m_indentUnit = QString(qMax(0, width), QLatin1Char(' '));
    m_indentWidth = width;
}

void BlockWriterJSON::_put_str(const QString& piece)
{
    m_flushed = false;
    if (!m_indented) {
        m_pending.append(piece);
    } else {
        // A comma gets no indentation, so that it can still be recognised and joined to the piece
        // before it.
        m_pending.append(piece == QLatin1String(",") ? piece : m_indentText + piece);
        if (m_pending.size() >= 2) {
            // The comma sat behind the piece it belongs to. With B and a comma waiting, the
            // arrival of C turns them into "B," and C.
            if (m_pending[1] == QLatin1String(",")) {
                m_pending[0] += m_pending[1];
                m_pending.removeAt(1);
            } else if (m_pending.size() >= 3) {
                // With three pieces waiting, the oldest can no longer get a comma, so its line is
                // finished and the loop below writes it.
                m_pending[0] += QLatin1Char('\n');
            }
        }
    }
    // The last two pieces stay back because a comma may still follow; flush writes them at the
    // end.
    while (m_pending.size() > 2 && m_output)
        *m_output << m_pending.takeFirst();
}

// Call this once per entry and before a new level is pushed, because it works on the count of the
// level the entry belongs to.
void BlockWriterJSON::_check_comma()
{
    if (m_counts.last() > 0)
        _put_str(QStringLiteral(","));
    m_counts.last() += 1;
}

void BlockWriterJSON::pushIndent()
{
    if (m_indented)
        m_indentText += m_indentUnit;
}

void BlockWriterJSON::popIndent()
{
    if (m_indented)
        m_indentText.remove(0, m_indentWidth);
}

QString BlockWriterJSON::dbfmt(double v) const
{
    // Without a storage, numbers are formatted with a precision of 4.
    int d = m_storage ? static_cast<int>(m_storage->precision) : 4;
    return _dbfmt(v, d);
}

QString BlockWriterJSON::_normalize_string(const QString& s)
{
    return QString::fromUtf8(ts::escape_string(s.toStdString()).c_str());
}

// Writes one entry of the current level. With isQuoted false the value goes out as it is, so the
// caller must pass a valid JSON number or truth value.
void BlockWriterJSON::appendPair(const QString& key, const QString& value, bool isQuoted)
{
    _check_comma();
    QString v = isQuoted ? _normalize_string(value) : value;
    // No key means a bare array element.
    if (key.isEmpty()) {
        _put_str(isQuoted ? quoted(v) : v);
        return;
    }
    // An empty key already means a bare element, so a pair whose key is really empty has to be
    // asked for with the marker.
    QString k = key == kEmptyKey ? QString() : _normalize_string(key);
    QString pair = quoted(k) + QLatin1Char(':') + (isQuoted ? quoted(v) : v);
    // In an array the pair becomes an element such as {"key":1}.
    if (m_kinds.last() == kindArray)
        pair = QLatin1Char('{') + pair + QLatin1Char('}');
    _put_str(pair);
}

void BlockWriterJSON::dictCreate(int tag) { dictCreate(tag == 0 ? QString() : TagTypes::tagToToken(tag)); }

void BlockWriterJSON::dictCreate(const QString& key)
{
    _check_comma();
    // A keyed dictionary in an array becomes {"key":{...}}. The wrapper is a level of its own,
    // which dictClose must find and close.
    if (!key.isEmpty() && m_kinds.last() == kindArray) {
        _put_str(QStringLiteral("{"));
        pushIndent();
        m_counts.append(0);
        m_kinds.append(kindItemWrapper);
        // The dictionary about to open is the wrapper's single entry and is counted here, since
        // _check_comma has already run for the outer array.
        m_counts.last() = 1;
    }
    _put_str(key.isEmpty() ? QStringLiteral("{") : quoted(_normalize_string(key)) + QStringLiteral(":{"));
    m_counts.append(0);
    m_kinds.append(kindDictionary);
    pushIndent();
}

void BlockWriterJSON::dictClose()
{
    // An unmatched close is ignored rather than taking away the bottom entry.
    if (m_kinds.size() <= 1)
        return;
    m_counts.removeLast();
    m_kinds.removeLast();
    // The indentation goes back before the brace is written, so that it lines up with the line
    // that opened the dictionary.
    popIndent();
    _put_str(QStringLiteral("}"));
    // The wrapper was opened along with this dictionary, so the caller's one close ends both.
    if (m_kinds.last() == kindItemWrapper && m_kinds.size() > 1) {
        m_counts.removeLast();
        m_kinds.removeLast();
        popIndent();
        _put_str(QStringLiteral("}"));
    }
}

bool BlockWriterJSON::arrayCreate(int tag, int count)
{
    return arrayCreate(tag == 0 ? QString() : TagTypes::tagToToken(tag), count);
}

bool BlockWriterJSON::arrayCreate(const QString& key, int count)
{
    // An empty array leaves no trace in the text, not even its key. The caller must then skip
    // arrayClose, or it would close the level around it. Apart from this test the count is not
    // used.
    if (count == 0)
        return false;
    _check_comma();
    // A keyed array among array elements is wrapped like a keyed dictionary, so that the text
    // stays JSON that any parser reads.
    if (!key.isEmpty() && m_kinds.last() == kindArray) {
        _put_str(QStringLiteral("{"));
        pushIndent();
        m_counts.append(1);
        m_kinds.append(kindItemWrapper);
    }
    m_counts.append(0);
    m_kinds.append(kindArray);
    _put_str(key.isEmpty() ? QStringLiteral("[") : quoted(_normalize_string(key)) + QStringLiteral(":["));
    pushIndent();
    return true;
}

void BlockWriterJSON::arrayClose()
{
    if (m_kinds.size() <= 1)
        return;
    popIndent();
    _put_str(QStringLiteral("]"));
    m_counts.removeLast();
    m_kinds.removeLast();
    // Ends the wrapper that arrayCreate put around a keyed array, as dictClose does for
    // dictionaries.
    if (m_kinds.last() == kindItemWrapper && m_kinds.size() > 1) {
        m_counts.removeLast();
        m_kinds.removeLast();
        popIndent();
        _put_str(QStringLiteral("}"));
    }
}

// This and the three methods after it write bare values without a key, so they belong inside an
// open array; in a dictionary the text would not be valid JSON.
void BlockWriterJSON::appendBlock(const QByteArray& data)
{
    _check_comma();
    _put_str(quoted(QString::fromLatin1(data.toHex())));
}

void BlockWriterJSON::appendInt(int v)
{
    _check_comma();
    _put_str(QString::number(v));
}

void BlockWriterJSON::appendFloat(float v)
{
    _check_comma();
    _put_str(dbfmt(v));
}

void BlockWriterJSON::appendString(const QString& s)
{
    _check_comma();
    _put_str(quoted(_normalize_string(s)));
}

void BlockWriterJSON::appendValue(int tag, double value, double def)
{
    // Values within 1e-7 of the default are left out. A default of 16777215 means there is none,
    // so the value is written whatever it is.
    if (def != 16777215.0 && std::fabs(value - def) <= 1e-7)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterJSON::appendValue(int tag, int value, int def)
{
    // Tag -3 is not written through this overload, and neither is a -2 entry of 0. For the arrays
    // listed in BlockReaderQJSON::isObjectListTag, the reader puts such a 0 back itself.
    if (tag == -3 || (tag == -2 && value == 0) || (value == def && def != 16777215))
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterJSON::appendValue(int tag, unsigned int value, unsigned int def)
{
    if (value == def && def != 16777215u)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterJSON::appendValue(int tag, unsigned long long value, unsigned long long def)
{
    if (value == def && def != 16777215ULL)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterJSON::appendValue(int tag, char value, char def)
{
    // No value is reserved here to mean "no default": a character equal to def is always left out.
    if (value == def)
        return;
    appendPair(TagTypes::tagToToken(tag), QString(QChar(static_cast<ushort>(static_cast<short>(value) & 0xFFFF))), true);
}

void BlockWriterJSON::appendValue(int tag, unsigned char value, unsigned char def)
{
    if (value == def)
        return;
    appendPair(TagTypes::tagToToken(tag), QString(QChar(static_cast<ushort>(value))), true);
}


void BlockWriterJSON::appendValue(int tag, const QRectF& value, const QRectF& def)
{
    // All four numbers must match the default for the rectangle to be left out; one that differs
    // writes the whole rectangle.
    if (fuzzyEqual(value.x(), def.x()) && fuzzyEqual(value.y(), def.y()) && fuzzyEqual(value.width(), def.width()) &&
        fuzzyEqual(value.height(), def.height()))
        return;
    putPoint(tag, dbfmt(value.x()) + QLatin1Char(' ') + dbfmt(value.y()) + QLatin1Char(' ') + dbfmt(value.width()) +
                      QLatin1Char(' ') + dbfmt(value.height()));
}

void BlockWriterJSON::appendValue(int tag, const QPointF& value, const QPointF& def)
{
    // Uses the test that allows for zeros, so a coordinate of 1e-13 still counts as a default of
    // 0.
    if (pointCoordEqual(value.x(), def.x()) && pointCoordEqual(value.y(), def.y()))
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterJSON::appendValue(int tag, const QColor& value, const QColor& def)
{
    if (value == def)
        return;
    appendValueNoDefault(tag, value);
}

// Writes numbers joined by spaces as one quoted text, such as "10 20". In an array each point gets
// an object of its own, the form readPointArray opens in JSON mode. The text is not escaped, so it
// must hold nothing that needs it.
void BlockWriterJSON::putPoint(int tag, const QString& text)
{
    _check_comma();
    QString pair = quoted(_normalize_string(TagTypes::tagToToken(tag))) + QLatin1Char(':') + quoted(text);
    if (m_kinds.last() == kindArray)
        pair = QLatin1Char('{') + pair + QLatin1Char('}');
    _put_str(pair);
}

void BlockWriterJSON::appendValueNoDefault(int tag, const QByteArray& v)
{
    // The bytes are taken as UTF-8 text up to the first zero byte, so binary data has to go
    // through appendRawData instead.
    int zero = v.indexOf('\0');
    appendPair(TagTypes::tagToToken(tag), QString::fromUtf8(v.constData(), zero >= 0 ? zero : v.size()), true);
}

void BlockWriterJSON::appendValueNoDefault(int tag, const QString& v) { appendPair(TagTypes::tagToToken(tag), v, true); }

void BlockWriterJSON::appendValueNoDefault(int tag, const QColor& v)
{
    appendPair(TagTypes::tagToToken(tag), _color_name(v), true);
}

void BlockWriterJSON::appendValueNoDefault(int tag, const QPointF& v)
{
    putPoint(tag, dbfmt(v.x()) + QLatin1Char(' ') + dbfmt(v.y()));
}

void BlockWriterJSON::appendValueNoDefault(int tag, bool v)
{
    appendPair(TagTypes::tagToToken(tag), v ? QStringLiteral("true") : QStringLiteral("false"), false);
}

void BlockWriterJSON::appendValueNoDefault(int tag, double v) { appendPair(TagTypes::tagToToken(tag), dbfmt(v), false); }
void BlockWriterJSON::appendValueNoDefault(int tag, int v) { appendPair(TagTypes::tagToToken(tag), QString::number(v), false); }
void BlockWriterJSON::appendValueNoDefault(int tag, unsigned int v) { appendPair(TagTypes::tagToToken(tag), QString::number(v), false); }
void BlockWriterJSON::appendValueNoDefault(int tag, unsigned long long v)
{
    appendPair(TagTypes::tagToToken(tag), QString::number(v), false);
}

void BlockWriterJSON::appendRawData(int tag, const char* data, int length)
{
    if (length <= 0)
        return;
    // Two hex digits per byte: the bytes 0xDE 0xAD become "dead", which the reader turns back with
    // fromHex.
    appendPair(TagTypes::tagToToken(tag), QString::fromLatin1(QByteArray(data, length).toHex()), true);
}

void BlockWriterJSON::appendPen(int tag, const QPen& pen, bool force)
{
    // A missing entry stands for no pen; force writes the dictionary all the same.
    if (pen.style() == Qt::NoPen && !force)
        return;
    dictCreate(tag);
    appendPenEntries(pen, false);
    dictClose();
}

void BlockWriterJSON::appendBrush(int tag, const QBrush& brush, bool force)
{
    // Solid black is the brush that is left out, matching the defaults of the style and colour
    // entries below.
    if (brush.color() == QColor(Qt::black) && brush.style() == Qt::SolidPattern && !force)
        return;
    dictCreate(tag);
    int style = static_cast<int>(brush.style());
    // Style 1 is Qt::SolidPattern, so a solid brush in another colour gets no style entry.
    appendValue(-11, style, 1);
    QColor color = brush.color();
    if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern || style == Qt::ConicalGradientPattern) {
        writeVariantDict(1035, gradient2variant(brush.gradient()));
        // A gradient has no single colour, so the one taken at 0.5 goes into the colour entry
        // beside the full description.
        color = gradient2color(brush.gradient(), 0.5);
    } else if (style == Qt::TexturePattern) {
        // Black equals the default below, so a texture brush ends up without a colour entry.
        color = QColor(Qt::black);
    }
    appendValue(-9, color, QColor(Qt::black));
    dictClose();
}

void BlockWriterJSON::appendImage(int tag, const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The PNG bytes go as hex under -78 in a dictionary of their own, which is the entry
    // BlockReaderQJSON::readImage looks for.
    dictCreate(tag);
    appendPair(TagTypes::tagToToken(-78), QString::fromLatin1(png.toHex()), true);
    dictClose();
}

// The object's own "id" property goes before the name given to the constructor. An object found in
// neither gives an empty text.
QString BlockWriterJSON::referenceText(const ovObject& object) const
{
    QString id;
    if (object.getProperty("id", id))
        return id;
    return m_objectNames.value(object.identity());
}

void BlockWriterJSON::appendObject(int tag, const ovObject& object)
{
    if (!object.isLive())
        return;
    // An object already listed in writtenObjects is written as a reference to its id instead of a
    // second time. Without a storage there is no such list and the object is written in full.
    if (m_storage && m_storage->writtenObjects.find(object.identity()) >= 0) {
        appendValue(tag, referenceText(object), QString());
        return;
    }
    object.impl()->writeBlock(tag, *this);
}

void BlockWriterJSON::appendObject(const ovObject& object)
{
    if (!object.isLive())
        return;
    if (m_storage && m_storage->writtenObjects.find(object.identity()) >= 0) {
        appendString(referenceText(object));
        return;
    }
    // As an array element the object has no tag, so the dictionary is opened and closed here,
    // around the entries that writeBlock adds.
    dictCreate(0);
    object.impl()->writeBlock(*this, 0);
    dictClose();
}

// The tag passed in is ignored: a reference is stored under -1.
void BlockWriterJSON::appendHref(int, const ovObject& object) { appendValue(-1, referenceText(object), QString()); }

namespace {

// Decides how the text of a variant that is not a string goes into JSON: bare with isQuoted false,
// or as a string with it true. Truth values come out in lower case, the only spelling JSON knows.
QString classifyText(const QString& text, bool& isQuoted)
{
    isQuoted = false;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("true");
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("false");
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$"));
    if (integer.match(text).hasMatch()) {
        // Written bare and unchanged; a leading plus or zeros are not JSON numbers, so those stay
        // strings that still read back as the same text.
        if (text.startsWith(QLatin1Char('+')) || (text.size() > 1 && text.startsWith(QLatin1Char('0'))) ||
            (text.size() > 2 && text.startsWith(QLatin1String("-0")))) {
            isQuoted = true;
            return text;
        }
        return text;
    }
    if (number.match(text).hasMatch()) {
        bool ok = false;
        double v = text.toDouble(&ok);
        // Numbers with a fraction or exponent are formatted anew, because a form such as ".5" is
        // not JSON. One too large for a double fails this test and is kept as a quoted string.
        if (ok && std::isfinite(v))
            return _dbfmt(v, 4);
    }
    // What matches no pattern is kept as text, including "nan" and "inf", for which JSON has no
    // number.
    isQuoted = true;
    return text;
}

} // namespace

// Writes a variant of any depth by calling itself for maps and lists. An empty key writes a bare
// element, which is how list members are passed.
void BlockWriterJSON::writeVariant(const QString& key, const QVariant& v)
{
    // Nulls are left out instead of written, so a list that holds some comes back shorter.
    if (!v.isValid() || v.isNull())
        return;
    if (v.type() == QVariant::Map || v.type() == QVariant::Hash) {
        QVariantMap map = v.toMap();
        // An empty map is dropped along with its key, as arrayCreate does for an empty list.
        if (map.isEmpty())
            return;
        dictCreate(key);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            writeVariant(it.key().isEmpty() ? kEmptyKey : it.key(), it.value());
        dictClose();
        return;
    }
    if (v.type() == QVariant::List || v.type() == QVariant::StringList) {
        QVariantList list = v.toList();
        // arrayClose may run only when arrayCreate returned true, which it does not for an empty
        // list.
        if (arrayCreate(key, list.size())) {
            for (const QVariant& e : list)
                writeVariant(QString(), e);
            arrayClose();
        }
        return;
    }
    bool isQuoted = true;
    QString text = v.toString();
    // Text stays text: "1234" or "true" held as a string reads back as that string, not as a
    // number or a truth value. Numbers, truth values and other kinds go by their text.
    const int kind = v.userType();
    if (kind != QMetaType::QString && kind != QMetaType::QByteArray && kind != QMetaType::QChar)
        text = classifyText(text, isQuoted);
    if (key == kEmptyKey) {
        // The empty key would read back as the end of the map; the marker keeps the entry.
        _check_comma();
        QString pair = quoted(kEmptyKey) + QLatin1Char(':') + (isQuoted ? quoted(_normalize_string(text)) : text);
        if (m_kinds.last() == kindArray)
            pair = QLatin1Char('{') + pair + QLatin1Char('}');
        _put_str(pair);
        return;
    }
    appendPair(key, text, isQuoted);
}

// Writes a map under a tag, and nothing for another kind of variant or an empty map, so the reader
// must cope with the tag being absent.
void BlockWriterJSON::writeVariantDict(int tag, const QVariant& v)
{
    if (!v.isValid() || !(v.type() == QVariant::Map || v.type() == QVariant::Hash))
        return;
    // A hash becomes a map here, which sorts its keys, so the same content gives the same text
    // each time.
    QVariantMap map = v.toMap();
    if (map.isEmpty())
        return;
    dictCreate(tag);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        writeVariant(it.key().isEmpty() ? kEmptyKey : it.key(), it.value());
    dictClose();
}

// The list counterpart of writeVariantDict: elements go out without keys, and an empty list leaves
// out the tag as well.
void BlockWriterJSON::writeVariantList(int tag, const QVariant& v)
{
    if (!v.isValid() || !(v.type() == QVariant::List || v.type() == QVariant::StringList))
        return;
    QVariantList list = v.toList();
    if (!arrayCreate(tag, list.size()))
        return;
    for (const QVariant& e : list)
        writeVariant(QString(), e);
    arrayClose();
}
