/*
 * Reads tag after tag until the data ends. A negative tag is a value, which the handler must read
 * from the shared reader itself; any other tag opens a dictionary with a byte length, walked by
 * recursion until exactly that many bytes are used. The handler can set skipDict at any point in a
 * dictionary to jump to its end.
 */
#include "model/storage/binparser.h"

#include <QIODevice>

bool BINParser::go(IBINDefaultHandler* handler)
{
    while (!m_reader->atEnd()) {
        int tag = m_reader->readInt();
        if (m_reader->failed())
            return false;
        if (!_accept_tag(tag, tag < 0, handler))
            return false;
    }
    return !m_reader->failed();
}

bool BINParser::_accept_tag(int tag, bool isValue, IBINDefaultHandler* handler)
{
    if (isValue)
        return handler->value(tag, m_reader) && !m_reader->failed();
    return _accept_tag(tag, handler);
}

bool BINParser::skip(int tag, qint64 end, IBINDefaultHandler* handler)
{
    handler->dictSkipped(end - m_reader->pos());
    // Cleared before dictEnd, so that the enclosing dictionary is not skipped too unless dictEnd
    // sets it again.
    handler->skipDict = false;
    m_reader->seek(end);
    handler->dictEnd(tag);
    return true;
}

bool BINParser::_accept_tag(int tag, IBINDefaultHandler* handler)
{
    int len = m_reader->readInt();
    if (m_reader->failed() || len < 0)
        return false;
    qint64 start = m_reader->pos();
    qint64 end = start + len;
    // A length past the end of the data can never be walked or skipped.
    if (len > m_reader->remaining() || m_depth >= kMaxDepth) {
        m_reader->setFailed();
        return false;
    }
    ++m_depth;
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{m_depth};
    handler->skipDict = false;
    handler->dictBegin(tag, len, m_reader);
    if (handler->skipDict)
        return skip(tag, end, handler);
    if (m_reader->pos() >= end) {
        handler->dictEnd(tag);
        return true;
    }
    while (true) {
        if (handler->skipDict)
            return skip(tag, end, handler);
        if (m_reader->atEnd())
            return false;
        int t = m_reader->readInt();
        if (m_reader->failed())
            return false;
        if (t < 0)
            handler->value(t, m_reader);
        else
            _accept_tag(t, handler);
        if (m_reader->failed())
            return false;
        if (handler->skipDict)
            return skip(tag, end, handler);
        qint64 consumed = m_reader->pos() - start;
        // With a length of 10, entries ending at byte 10 close the dictionary, while one running
        // to byte 12 fails the walk.
        if (consumed > len)
            return false;
        if (consumed == len) {
            handler->dictEnd(tag);
            return true;
        }
    }
}
