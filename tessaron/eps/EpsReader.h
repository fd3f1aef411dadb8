// Vector artwork in the EPS dialect illustration programs write (a prolog, then a script of short
// path and colour operators) read into the shapes of a layer. Not a PostScript interpreter: the
// text is tokenized, numbers go on an operand stack and a fixed set of operators is acted on.
#pragma once

#include <istream>
#include <string>

namespace ts {

class Layer;

// Reads the tokens of a PostScript text from the caller's stream buffer.
class ipsstream : public std::istream {
public:
    enum TokenKind : int {
        ExecutableName = 0,
        LiteralName = 1,
        String = 2,
        Comment = 4,
        ArrayBegin = 8,
        ArrayEnd = 16, // "]" or ">"
        ProcBegin = 32,
        ProcEnd = 64,
        Integer = 128,
        Real = 256,
        End = 512, // end of input or error
        HexString = 1024,
        StructuringComment = 2048,
    };

    explicit ipsstream(std::streambuf* buffer) : std::istream(buffer) {}

    int readpstoken(std::string& text);
    bool skiptostring(const std::string& text, int count);
    bool skiptotoken(int kinds, const std::string& text);
    bool getline(std::string& text);
    bool getname(std::string& text);
    bool getstring(std::string& text);

    static bool isinteger(const std::string& word);
    static bool isreal(const std::string& word);
    static bool isradix(const std::string& word);
    static bool scanradix(const std::string& word, int& value);

    double dvalue = 0; // the last number token
    int ivalue = 0;
};

// Reads the artwork into the layer's shapes with the "C" numeric conventions; false when the text
// is not EPS or an operator lacks its operands (shapes made before stay in the layer).
bool read_eps(std::istream* in, Layer* layer);
bool _read_eps(std::istream* in, Layer* layer);

} // namespace ts
