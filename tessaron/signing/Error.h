// The one exception type of the signing library, and the check that stops on a programming error.
#pragma once

namespace dsig {

// Thrown by value. The two spare numbers and pointers are kept for the callers that inspect them;
// every throw of this library leaves them at -1 and null.
class error {
public:
    int code = 0;
    int extra1 = -1;
    int extra2 = -1;
    void const* ptr1 = nullptr;
    void const* ptr2 = nullptr;

    explicit error(int c) : code(c) {}
};

// Reason codes shared by the readers and writers.
enum ErrorCode {
    errReadPastEnd = 257,
    errFileIo = 258,
    errMemoryFull = 259,
    errFileOpen = 261,
    errCopyFull = -1,
    errWrongObject = -5804,
    errVersion = -5805,
    errNotSignedData = -5806,
    errContentInfo = -5807,
    errDigestAlgorithm = -5808,
    errBase128 = -5809,
    errLength = -5810,
    errIntegerSize = -5811,
    errOidEncode = -5812,
    errUtcTime = -5813,
    errObjectTooLong = -5815,
    errBufferTooSmall = -5816,
    errBitString = -5817,
};

// A broken precondition of the library's own callers, never a reaction to input: reports the
// condition and ends the program.
[[noreturn]] void assertFailed(char const* what);
inline void check(bool ok, char const* what)
{
    if (!ok) assertFailed(what);
}

} // namespace dsig
