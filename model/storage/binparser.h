// Walks a stream of the current binary encoding without knowing what its tags mean, handing
// values to a handler and reporting where dictionaries start and end.
#pragma once

#include "model/storage/binio.h"

class IBINDefaultHandler {
public:
    virtual ~IBINDefaultHandler() = default;
    virtual void dictBegin(int tag, qint64 length, BINReader* reader) = 0;
    // The handler reads the value itself; false stops a walk at the top level.
    virtual bool value(int tag, BINReader* reader) = 0;
    virtual void dictEnd(int tag) = 0;
    virtual void dictSkipped(qint64 bytes) = 0;

    bool skipDict = false;
};

class BINParser {
public:
    explicit BINParser(BINReader* reader) : m_reader(reader) {}

    bool go(IBINDefaultHandler* handler);
    bool _accept_tag(int tag, IBINDefaultHandler* handler);
    bool _accept_tag(int tag, bool isValue, IBINDefaultHandler* handler);

    // Nesting deeper than this fails instead of exhausting the stack.
    static constexpr int kMaxDepth = 200;

private:
    bool skip(int tag, qint64 end, IBINDefaultHandler* handler);

    BINReader* m_reader;
    int m_depth = 0;
};
