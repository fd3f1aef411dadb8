// The process-wide vocabulary of block tags: tag numbers, their text tokens and the object types
// that tagged dictionaries hold.
#pragma once

#include <QString>

// Filled once by init() on the main thread at start-up, before any thread reads or writes a
// document; read-only afterwards, so lookups from any thread need no lock. Registrations after
// init() are refused, so that a late caller on a pool thread cannot race the readers.
class TagTypes {
public:
    static void init();
    static void insertTag(int tag, const QString& token);
    static void insertTagType(int tag, int type);

    static QString tagToToken(int tag);
    static int tokenToTag(const QString& token);
    static int tagToType(int tag);
    static int typeToTag(int type);

    static int tagCount();
    static int tagTypeCount();
    static int typeTagCount();
};
