/*
 * Reads an EPS drawing made of short path and paint operators into the shapes of a Layer.
 * ipsstream cuts the characters into typed tokens; Interpreter puts numbers on a stack and hands
 * names to operate, which uses them up. Path operators extend current_, a new move puts it into
 * finished_, and a paint operator turns both into a shape or adds them to an existing one. header
 * must succeed before run starts, because it checks the file's kind and leaves the stream where
 * drawing begins.
 */
#include "tessaron/eps/EpsReader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>

#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

// Blanks, control characters and (as signed chars) every byte from 128 on.
bool below(int c, int limit) { return static_cast<signed char>(c) < limit; }

// A zero byte counts as a delimiter too, since strchr also finds the end of its string.
bool delimiter(int c) { return std::strchr("()<>[]{}/%", c) != nullptr; }

bool beginsNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

} // namespace

// Reads one word. A blank that ends it is consumed, but a delimiter is put back because it begins
// the next token; standing on a delimiter at the start gives an empty text. A colon ends the word
// and stays in it, so "BoundingBox:0" yields "BoundingBox:" and leaves the 0.
bool ipsstream::getname(std::string& text)
{
    text.clear();
    int c;
    while ((c = get()) != EOF && below(c, 33)) {
    }
    while (c != EOF) {
        if (delimiter(c)) {
            unget();
            break;
        }
        if (below(c, 33))
            break;
        text += static_cast<char>(c);
        if (c == ':')
            break;
        c = get();
    }
    // Reaching the end also sets failbit, though the word before it is complete. Dropping that bit
    // while eofbit stays lets callers use the last word and then stop.
    if (c == EOF)
        clear(rdstate() & ~std::ios::failbit);
    return good() || eof();
}

// Called with the opening parenthesis already consumed, hence level 1. Inner pairs stay in the
// text: "a(b)c)" gives "a(b)c". Line breaks are stored as a backslash and a letter, so the text
// remains on one line.
bool ipsstream::getstring(std::string& text)
{
    text.clear();
    int level = 1;
    int c;
    while ((c = get()) != EOF) {
        if (c == '(') {
            ++level;
        } else if (c == ')') {
            if (--level == 0)
                break;
        }
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else
            text += static_cast<char>(c);
    }
    return good();
}

// Leading blanks are skipped, but a line break among them means an empty line and ends the reading
// at once.
bool ipsstream::getline(std::string& text)
{
    text.clear();
    int c;
    while ((c = get()) != EOF && below(c, 33)) {
        if (c == '\n' || c == '\r')
            return good();
    }
    // The limit is 32 here and not 33, so that spaces inside the line are kept.
    while (c != EOF && !below(c, 32)) {
        text += static_cast<char>(c);
        c = get();
    }
    return good();
}

bool ipsstream::isinteger(const std::string& word)
{
    // A lone minus sign has no digits left after it and is no integer; a plus sign is not
    // accepted.
    size_t i = !word.empty() && word[0] == '-' ? 1 : 0;
    if (i >= word.size())
        return false;
    for (; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Counts signs, dots and digits separately for mantissa and exponent. An exponent mark must
// directly follow a digit, so "1e5" is real but "1.e5" is not.
bool ipsstream::isreal(const std::string& word)
{
    int minusMantissa = 0, minusExponent = 0, dots = 0, es = 0;
    int digitsMantissa = 0, digitsExponent = 0;
    bool lastWasDigit = false;
    for (char ch : word) {
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            (es ? digitsExponent : digitsMantissa)++;
            lastWasDigit = true;
            continue;
        }
        if (ch == '-') {
            if (++(es ? minusExponent : minusMantissa) > 1)
                return false;
        } else if (ch == '.') {
            if (es || ++dots > 1)
                return false;
        } else if (ch == 'e' || ch == 'E') {
            if (es || !lastWasDigit)
                return false;
            es = 1;
        } else {
            return false;
        }
        lastWasDigit = false;
    }
    // The part read last must have digits: ".5" and "5." pass, while "." and "1e" do not.
    return (es ? digitsExponent : digitsMantissa) > 0;
}

bool ipsstream::isradix(const std::string& word)
{
    if (word.empty())
        return false;
    for (char ch : word)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '#')
            return false;
    return true;
}

// Reads base#digits with a base from 2 to 26: "8#17" is 1 * 8 + 7 = 15. A word without # goes
// through strtol, which finds the base from the prefix. value is changed only on success.
bool ipsstream::scanradix(const std::string& word, int& value)
{
    size_t hash = word.find('#');
    if (hash == std::string::npos) {
        char* end = nullptr;
        long v = std::strtol(word.c_str(), &end, 0);
        if (end == word.c_str())
            return false;
        value = static_cast<int>(v);
        return true;
    }
    if (hash == 0 || hash > 3)
        return false;
    unsigned base = 0;
    for (size_t i = 0; i < hash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
        base = base * 10 + unsigned(word[i] - '0');
    }
    if (base < 2 || base > 26 || hash + 1 >= word.size())
        return false;
    unsigned long long v = 0;
    for (size_t i = hash + 1; i < word.size(); ++i) {
        const char ch = word[i];
        unsigned digit;
        if (ch >= '0' && ch <= '9')
            digit = unsigned(ch - '0');
        else if (ch >= 'a' && ch <= 'z')
            digit = unsigned(ch - 'a') + 10;
        else if (ch >= 'A' && ch <= 'Z')
            digit = unsigned(ch - 'A') + 10;
        else
            return false;
        // A digit beyond the base is no number in that base.
        if (digit >= base)
            return false;
        v = v * base + digit;
        // Tested after each digit, so v cannot overflow its 64 bits.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    // Values above the int range keep their 32-bit pattern: 10#4294967295 becomes -1.
    value = static_cast<int>(static_cast<unsigned>(v));
    return true;
}

// Returns the kind of the next token and puts its characters in text without the marks around
// them. Numbers also set both ivalue and dvalue, so callers can take either. End stands for the
// end of the input and for a word that cannot be read.
int ipsstream::readpstoken(std::string& text)
{
    text.clear();
    int c;
    while ((c = get()) != EOF && below(c, 33)) {
    }
    if (c == EOF)
        return End;
    switch (c) {
    case '%': {
        int d = get();
        if (d == '%') {
            // Only the keyword is taken; its arguments stay in the stream for the caller, as
            // header needs for the four bounding box numbers.
            getname(text);
            return StructuringComment;
        }
        if (d == EOF) {
            clear(rdstate() & ~std::ios::failbit);
            return Comment;
        }
        // The comment is empty and its line break already consumed; calling getline now would
        // swallow the following line.
        if (d == '\n' || d == '\r')
            return Comment;
        text += static_cast<char>(d);
        std::string rest;
        getline(rest);
        if (eof())
            clear(rdstate() & ~std::ios::failbit);
        text += rest;
        return Comment;
    }
    case '(':
        getstring(text);
        return String;
    case '/':
        getname(text);
        return LiteralName;
    case '<':
        // Characters that are not hex digits are dropped: "<41 4g>" gives "414".
        while ((c = get()) != EOF && c != '>')
            if (std::isxdigit(static_cast<unsigned char>(c)))
                text += static_cast<char>(c);
        if (c == EOF)
            clear(rdstate() & ~std::ios::failbit);
        return HexString;
    case '>':
    case ']':
        return ArrayEnd;
    case '[':
        return ArrayBegin;
    case '{':
        return ProcBegin;
    case '}':
        return ProcEnd;
    default:
        break;
    }
    // The character begins a word, so it goes back for getname to read again.
    unget();
    getname(text);
    // Plain integers are tested first because they would pass the real and radix tests as well.
    if (isinteger(text)) {
        // As "%i" reads it: a leading 0 makes the number octal, and reading stops at the first
        // digit that does not belong (08 is 0).
        long v = std::strtol(text.c_str(), nullptr, 0);
        ivalue = static_cast<int>(v);
        dvalue = static_cast<double>(ivalue);
        return Integer;
    }
    if (isreal(text)) {
        dvalue = std::strtod(text.c_str(), nullptr);
        // Converting a double outside the int range is undefined, so ivalue becomes 0 there;
        // dvalue keeps the full number.
        ivalue = dvalue >= -2147483648.0 && dvalue < 2147483648.0 ? static_cast<int>(dvalue) : 0;
        return Real;
    }
    if (isradix(text)) {
        int v = 0;
        if (!scanradix(text, v))
            return End;
        ivalue = v;
        dvalue = v;
        return Integer;
    }
    // getname returns nothing when it stands on a stray ")", which it puts back. End stops the
    // callers' loops, which would otherwise meet the same character forever.
    return text.empty() ? End : ExecutableName;
}

// Searches character by character and, when found, leaves the stream at the first character of the
// match, so the text can be read again as a token. A count above 0 limits how many characters are
// examined, including those of the match; 0 means no limit.
bool ipsstream::skiptostring(const std::string& text, int count)
{
    if (text.empty())
        return true;
    size_t matched = 0;
    int examined = 0;
    std::streampos start;
    int c;
    while (true) {
        // Taken before the read, as tellg afterwards would point one character too far.
        std::streampos here = tellg();
        if ((c = get()) == EOF)
            return false;
        ++examined;
        if (c == static_cast<unsigned char>(text[matched])) {
            if (matched == 0)
                start = here;
            if (++matched == text.size()) {
                seekg(start);
                return good();
            }
        } else {
            matched = 0;
        }
        if (count > 0 && examined >= count)
            return false;
    }
}

// kinds is a bit mask, so several token kinds can be accepted at once. Case is ignored, and on
// success the stream stands behind the token.
bool ipsstream::skiptotoken(int kinds, const std::string& text)
{
    std::string token;
    while (good()) {
        int kind = readpstoken(token);
        if (kind == End)
            return false;
        if ((kind & kinds) != 0 && iequals(token, text))
            return true;
    }
    return false;
}

bool read_eps(std::istream* in, Layer* layer)
{
    // The thread that reads runs with the "C" numeric conventions; other threads keep theirs.
    ot::NumericLocale c;
    // The whole reading has to happen while c lives: strtod takes its decimal point from the
    // locale, and under a comma convention "1.5" would be read as 1.
    return _read_eps(in, layer);
}

namespace {

// Holds the drawing state between tokens: operand stack, unpainted path, brushes and transform.
// The stream and the layer are references and must outlive it.
class Interpreter {
public:
    Interpreter(ipsstream& in, Layer& layer) : in_(in), layer_(layer)
    {
        fill_.kind = Brush::Solid;
        fill_.thickness = 1;
        fill_.solid = Color(0, 0, 0, 1);
        stroke_.kind = Brush::Empty;
        stroke_.thickness = 1;
        // All four components 0 mean that no stroke colour has been set; the w operator relies on
        // this.
        stroke_.solid = Color(0, 0, 0, 0);
    }

    bool header();
    bool run();

private:
    static const int kStack = 500;

    // Numbers beyond kStack are dropped, and those already on the stack stay as they are.
    void push(double v)
    {
        if (count_ < kStack)
            stack_[count_++] = v;
    }
    // Counts back from the newest number: after "10 20", top(1) is 10 and top(0) is 20. The caller
    // must have checked count_ first.
    double top(int fromTop) const { return stack_[count_ - 1 - fromTop]; }
    // Popping more than there is empties the stack, which Xa and XA make use of.
    void pop(int n) { count_ = n >= count_ ? 0 : count_ - n; }
    void add(Node::NodeType kind, Point p, bool smooth)
    {
        Node n(kind, p);
        n.smooth = smooth;
        current_.nodes.push_back(n);
    }
    void closeWithLine()
    {
        if (!current_.nodes.empty() && point_ != start_)
            add(Node::On, start_, false);
    }
    bool operate(std::string name);
    void paint(char op);
    static Color cmyk(double c, double m, double y, double k)
    {
        // Black darkens what each ink leaves: c 1, m 0, y 0, k 0.5 gives red 0, green 0.5, blue
        // 0.5.
        return Color((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k), 1);
    }
    void strokeColor(const Color& c)
    {
        // The stroke begins Empty, so setting its colour also has to switch it on.
        stroke_.kind = Brush::Solid;
        stroke_.solid = c;
    }

    ipsstream& in_;
    Layer& layer_;
    double stack_[kStack] = {};
    int count_ = 0;
    Contour current_;
    // Subpaths ended by a later move, waiting for the next paint operator.
    std::list<Contour> finished_;
    Point point_, start_;
    Brush fill_, stroke_;
    double sx_ = 1, sy_ = 1, tx_ = 0, ty_ = 0;
    // True between *u and *U, where paths painted alike go into one shape.
    bool compound_ = false;
    // Set by colour and width operators, cleared when a shape is made or extended with the current
    // brushes.
    bool paintChanged_ = true;
    Shape* shape_ = nullptr;
};

bool number(int kind) { return kind == ipsstream::Integer || kind == ipsstream::Real; }

// Accepts only files with "%!PS" near the start, a "!PS-Adobe-" comment and four literal bounding
// box numbers. The numbers are checked, not kept; a box given as "(atend)" arrives as a string and
// fails.
bool Interpreter::header()
{
    if (!in_.skiptostring("%!PS", 64))
        return false;
    std::string token;
    // The token has lost its percent sign, so the prefix begins with the exclamation mark.
    if (in_.readpstoken(token) != ipsstream::Comment || !beginsNoCase(token, "!PS-Adobe-"))
        return false;
    if (!in_.skiptotoken(ipsstream::StructuringComment, "BoundingBox:"))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!number(in_.readpstoken(token)))
            return false;
    std::streampos remembered = in_.tellg();
    if (!in_.skiptotoken(ipsstream::StructuringComment, "EndProlog")) {
        // The prolog end is optional. The vain search may have run to the end of the file, so the
        // state is cleared before going back behind the bounding box.
        in_.clear();
        in_.seekg(remembered);
    }
    return true;
}

// Uses up the collected path. The letters n, f, s and b first close the current subpath with a
// line; F, f, B and b mark contours as closed, the others as open. With no path it returns without
// touching the state.
void Interpreter::paint(char op)
{
    const bool closing = op == 'n' || op == 'f' || op == 's' || op == 'b';
    if (closing)
        closeWithLine();
    const bool open = std::strchr("NnSs@", op) != nullptr;
    for (Contour& c : finished_)
        c.open = open;
    current_.open = open;
    if (finished_.empty() && current_.nodes.empty())
        return;
    if (!current_.nodes.empty())
        finished_.push_back(current_);
    // Inside a compound and with unchanged paint, the contours join the shape made before, so that
    // holes and outlines belong together.
    if (compound_ && !paintChanged_ && shape_) {
        for (const Contour& c : finished_)
            shape_->contours.push_back(c);
    } else {
        Shape shape;
        shape.matrix = Matrix(sx_, 0, 0, sy_, tx_, ty_);
        shape.contours.assign(finished_.begin(), finished_.end());
        shape.pen = stroke_;
        shape.body = fill_;
        // These operators only fill, so the pen copied from the current stroke is switched off in
        // this shape.
        if (op == 'f' || op == 'F')
            shape.pen.kind = Brush::Empty;
        if (!layer_.shapes.empty() && layer_.shapes.back().body == fill_ && layer_.shapes.back().pen == stroke_) {
            Shape& last = layer_.shapes.back();
            // Into the last shape's own coordinates: the new transform first, then the inverse of
            // the last shape's.
            Matrix m;
            // With the last scale 2 and the new one 4, a point at 3 lies at 12 on the page and
            // becomes 6 in the last shape.
            if (!(last.matrix == shape.matrix))
                m = shape.matrix * last.matrix.inverted();
            // Measured before contours are added, since they would change the area being compared.
            const double lastArea = last.area();
            double area = shape.area();
            const double d0 = last.matrix.xScale * last.matrix.yScale;
            const double d1 = shape.matrix.xScale * shape.matrix.yScale;
            // A mirroring transform turns the direction round. Scales of opposite sign therefore
            // flip the sign of the area before the comparison.
            if ((d0 < 0) != (d1 < 0))
                area = -area;
            for (Contour c : shape.contours) {
                c.transform(m);
                // Contours running against the last shape are turned: areas 50 and -20 under equal
                // scales give a negative product, so they are reversed.
                if (lastArea * area < 0)
                    c.reverse();
                last.contours.push_back(c);
            }
        } else {
            layer_.shapes.push_back(shape);
        }
        // Set again after a push as well as after a merge, so that it points to the shape a
        // compound goes on with.
        shape_ = &layer_.shapes.back();
        paintChanged_ = false;
    }
    current_ = Contour();
    finished_.clear();
}

// Carries out one operator. False means too few operands and ends the reading as a failure;
// unknown names are accepted, and their operands thrown away. name is a copy because long
// spellings are rewritten to the short ones.
bool Interpreter::operate(std::string name)
{
    if (name == "*u")
        compound_ = true;
    else if (name == "*U")
        compound_ = false;
    if (name == "clp") {
        current_ = Contour();
        return true;
    }
    if (name == "sop")
        return true;
    if (name == "ct") {
        count_ = 0;
        return true;
    }
    // Has to come before the length test, so that the rewritten names reach the one-letter
    // operators.
    if (name == "cmyk")
        name = "k";
    else if (name == "rgb")
        name = "Xa";
    else if (name == "cv")
        name = "c";
    else if (name == "mo")
        name = "m";
    else if (name == "li")
        name = "l";
    else if (name == "ef")
        name = "f";
    if (name == "cp") {
        closeWithLine();
        return true;
    }
    if (name.size() == 1) {
        const char op = name[0];
        auto need = [&](int n) { return count_ >= n; };
        switch (op) {
        case 'm':
            if (!need(2))
                return false;
            // A move begins a new subpath; the one before it is kept for painting rather than
            // lost.
            if (!current_.nodes.empty())
                finished_.push_back(current_);
            current_ = Contour();
            point_ = start_ = Point(top(1), top(0));
            add(Node::Move, point_, false);
            pop(2);
            return true;
        case 'l':
        case 'L':
            if (!need(2))
                return false;
            point_ = Point(top(1), top(0));
            // Lower case makes the end point smooth and upper case a corner; the curve operators
            // follow the same rule.
            add(Node::On, point_, op == 'l');
            pop(2);
            return true;
        case 'c':
        case 'C':
            if (!need(6))
                return false;
            add(Node::Curve, Point(top(5), top(4)), false);
            add(Node::Curve, Point(top(3), top(2)), false);
            point_ = Point(top(1), top(0));
            add(Node::On, point_, op == 'c');
            pop(6);
            return true;
        case 'v':
        case 'V':
            if (!need(4))
                return false;
            // The current point serves as the first control point, so it must be added before
            // point_ takes the new end.
            add(Node::Curve, point_, false);
            add(Node::Curve, Point(top(3), top(2)), false);
            point_ = Point(top(1), top(0));
            add(Node::On, point_, op == 'v');
            pop(4);
            return true;
        case 'y':
        case 'Y':
            if (!need(4))
                return false;
            add(Node::Curve, Point(top(3), top(2)), false);
            point_ = Point(top(1), top(0));
            // The end point serves as the second control point too, which is why four numbers are
            // enough.
            add(Node::Curve, point_, false);
            add(Node::On, point_, op == 'y');
            pop(4);
            return true;
        case 'g':
        case 'G': {
            if (!need(1))
                return false;
            const double gray = top(0);
            const Color c(gray, gray, gray, 1);
            if (op == 'g')
                fill_.solid = c;
            else
                strokeColor(c);
            pop(1);
            // The next paint must make its own choice of shape, even inside a compound.
            paintChanged_ = true;
            return true;
        }
        case 'k':
        case 'K': {
            if (!need(4))
                return false;
            const Color c = cmyk(top(3), top(2), top(1), top(0));
            if (op == 'k')
                fill_.solid = c;
            else
                strokeColor(c);
            pop(4);
            paintChanged_ = true;
            return true;
        }
        case 'w':
            if (need(1)) {
                const double width = top(0);
                stroke_.thickness = width;
                const Color& s = stroke_.solid;
                // A nonzero width on a stroke that was never coloured turns it into solid black. A
                // colour set earlier has alpha 1 and is left alone, even if it is black.
                if (width != 0 && s.r == 0 && s.g == 0 && s.b == 0 && s.a == 0)
                    strokeColor(Color(0, 0, 0, 1));
                pop(1);
            }
            paintChanged_ = true;
            return true;
        case '*':
            current_ = Contour();
            return true;
        default:
            if (std::strchr("NnSsFfBb@", op)) {
                paint(op);
                return true;
            }
            // Operands of an unknown letter are dropped, so that they do not reach the next
            // operator.
            count_ = 0;
            return true;
        }
    }
    if (name == "Xk" || name == "XK") {
        if (count_ < 9)
            return false;
        // Of the nine operands, the fifth to seventh are red, green and blue; the others are
        // discarded.
        const Color c(top(4), top(3), top(2), 1);
        if (name == "Xk")
            fill_.solid = c;
        else
            strokeColor(c);
        pop(9);
        paintChanged_ = true;
        return true;
    }
    if (name == "Xa" || name == "XA") {
        if (count_ < 3)
            return false;
        const Color c(top(2), top(1), top(0), 1);
        if (name == "Xa")
            fill_.solid = c;
        else
            strokeColor(c);
        // The colour is in the last three numbers. Up to four before them are discarded, and a
        // call with just three simply empties the stack.
        pop(7);
        paintChanged_ = true;
        return true;
    }
    if (name == "scale" && count_ >= 2) {
        sx_ = top(1);
        sy_ = top(0);
    } else if (name == "translate" && count_ >= 2) {
        // The offset is multiplied by the scale in force: after "2 2 scale", "10 5 translate"
        // gives 20 and 10. A later scale leaves the offset as it is.
        tx_ = top(1) * sx_;
        ty_ = top(0) * sy_;
    }
    count_ = 0;
    return true;
}

// Runs until the input ends, a trailer begins or an operator fails. Shapes painted before a
// failure stay in the layer.
bool Interpreter::run()
{
    std::string token;
    while (in_.good()) {
        const int kind = in_.readpstoken(token);
        switch (kind) {
        case ipsstream::Integer:
        case ipsstream::Real:
            push(in_.dvalue);
            break;
        case ipsstream::Comment:
            // Drawing stops at an embedded font subset and counts as complete.
            if (token.compare(0, 18, "ADOBeginSubsetFont") == 0)
                return true;
            break;
        case ipsstream::StructuringComment: {
            const char* end = nullptr;
            if (token == "BeginProlog")
                end = "EndProlog";
            else if (token == "BeginPageSetup")
                end = "EndPageSetup";
            else if (token == "BeginSetup")
                end = "EndSetup";
            if (end) {
                // Setup sections are skipped whole, as their contents are not drawing; one that is
                // never closed makes the reading fail.
                if (!in_.skiptotoken(ipsstream::StructuringComment, end))
                    return false;
            } else if (token == "PageTrailer" || token == "Trailer") {
                return true;
            } else if (token != "EndPageComments") {
                std::string rest;
                // Arguments such as the numbers of "%%Page: 1 1" would otherwise land on the
                // operand stack.
                in_.getline(rest);
            }
            break;
        }
        case ipsstream::ExecutableName:
        case ipsstream::LiteralName:
            if (!operate(token))
                return false;
            break;
        case ipsstream::End:
            return true;
        // Strings, brackets and braces are passed over, but numbers and names between brackets or
        // braces are handled like those outside.
        default:
            break;
        }
    }
    return true;
}

} // namespace

bool _read_eps(std::istream* in, Layer* layer)
{
    if (!in || !layer || !in->good())
        return false;
    // A second stream on the same buffer: the read position is shared, while state bits set during
    // parsing stay with ps.
    ipsstream ps(in->rdbuf());
    Interpreter interpreter(ps, *layer);
    bool result = interpreter.header() && interpreter.run();
    // Done after a failure too, since the layer may already hold painted shapes.
    layer->checkClosepaths();
    return result;
}

} // namespace ts
