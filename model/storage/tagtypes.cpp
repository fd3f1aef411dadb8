/*
 * Answers lookups between tag numbers, text tokens and object types from hash maps filled out of
 * the included static rows. init() sends the rows through the two insert functions and then sets a
 * flag that turns later inserts into no-ops. Lookups do not check that flag: before init() they
 * just report a miss. DataBlock::tagToStr stands apart and searches its own table of older names.
 */
#include "model/storage/tagtypes.h"

#include "model/storage/datablock.h"

#include <QHash>
#include <atomic>

namespace {

struct TagTokenRow {
    int tag;
    const char* token;
};
struct TagTypeRow {
    int tag;
    int type;
};

#include "model/storage/tagtypes_table.inc"

struct Tables {
    QHash<int, QString> tagsToken;
    QHash<QString, int> tokenTags;
    QHash<int, int> tagsTypes;
    QHash<int, int> typesTags;
};

Tables& tables()
{
    static Tables t;
    return t;
}

std::atomic<bool> sealed{false};

} // namespace

void TagTypes::insertTag(int tag, const QString& token)
{
    if (sealed.load(std::memory_order_acquire))
        return;
    Tables& t = tables();
    // The first entry wins in each direction separately: after (5, "a") and (6, "a"), both tags
    // give "a", but "a" gives 5.
    if (!t.tagsToken.contains(tag))
        t.tagsToken.insert(tag, token);
    if (!t.tokenTags.contains(token))
        t.tokenTags.insert(token, tag);
}

void TagTypes::insertTagType(int tag, int type)
{
    if (sealed.load(std::memory_order_acquire))
        return;
    Tables& t = tables();
    if (t.tagsTypes.contains(tag))
        return;
    // Several tags may share a type; typeToTag then gives the one registered first, so the order
    // of the table rows matters.
    t.tagsTypes.insert(tag, type);
    if (!t.typesTags.contains(type))
        t.typesTags.insert(type, tag);
}

void TagTypes::init()
{
    // Fills nothing once a token is present, so this has to run before other inserts.
    if (!tables().tagsToken.isEmpty())
        return;
    for (const TagTokenRow& r : kTagTokens)
        insertTag(r.tag, QString::fromLatin1(r.token));
    for (const TagTypeRow& r : kTagTypes)
        insertTagType(r.tag, r.type);
    sealed.store(true, std::memory_order_release);
}

QString TagTypes::tagToToken(int tag)
{
    const Tables& t = tables();
    auto it = t.tagsToken.constFind(tag);
    if (it != t.tagsToken.constEnd())
        return it.value();
    return QStringLiteral("undefined_tag_%1").arg(tag);
}

int TagTypes::tokenToTag(const QString& token)
{
    const Tables& t = tables();
    auto it = t.tokenTags.constFind(token);
    // Small negative numbers such as -1 and -2 are tags themselves, so a miss needs a value far
    // from them.
    return it != t.tokenTags.constEnd() ? it.value() : -999999;
}

int TagTypes::tagToType(int tag)
{
    const Tables& t = tables();
    auto it = t.tagsTypes.constFind(tag);
    return it != t.tagsTypes.constEnd() ? it.value() : -1;
}

int TagTypes::typeToTag(int type)
{
    const Tables& t = tables();
    auto it = t.typesTags.constFind(type);
    return it != t.typesTags.constEnd() ? it.value() : 0;
}

int TagTypes::tagCount() { return tables().tagsToken.size(); }
int TagTypes::tagTypeCount() { return tables().tagsTypes.size(); }
int TagTypes::typeTagCount() { return tables().typesTags.size(); }

QString DataBlock::tagToStr(int tag)
{
    for (const TagTokenRow& r : kOlderTagNames)
        if (r.tag == tag)
            return QString::fromLatin1(r.token);
    return QStringLiteral("tag: %1").arg(tag);
}
