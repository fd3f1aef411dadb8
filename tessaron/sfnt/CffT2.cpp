// Type 2 charstring interpreter. Before the first blend everything goes into the glyph's body layer;
// from the first blend on every master has its own layer, contour and current point.
#include "tessaron/sfnt/CffT2.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffIndex.h"
#include "tessaron/sfnt/CffModel.h"
#include "tessaron/sfnt/Exception.h"

namespace ot {

namespace {

// Runs a glyph's charstring: go fetches operators through a shared cursor, whose stack holds the
// operands, and turns them into nodes, hints, components and a width. Drawing operators move the
// current point of each master and then append it as a node; a move, a closepath or the end of the
// glyph hands the collected contour to its layer. Subroutines redirect that same cursor and
// re-enter go, while finished tells the outer levels that the glyph has ended. The first blend
// switches the per-master loops from the body layer to separate layers.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Computed unsigned, where overflow wraps modulo 2^32 instead of being undefined: wrapSub(0,
// -2147483648) gives -2147483648 again.
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Charstrings store subroutine numbers shifted down by this bias, so that small negative operands
// are used too. In an index of 500 entries, operand -107 means entry 0 and operand 0 means entry
// 107.
int subrBias(unsigned count)
{
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

}  // namespace

// The contour created here belongs to this object and is deleted by the destructor; glyph, cursor
// and subroutine indexes are only borrowed. current starts with the single point that the body
// layer needs.
CffT2::CffT2(CffDict* c, ts::Glyph* g, CffIndex* gsubrs, CffIndex* lsubrs, bool nw)
    : cursor(c), globalSubrs(gsubrs), localSubrs(lsubrs), glyph(g), noWidth(nw)
{
    contour = new ts::Contour();
    cffmodel::setOpen(*contour, false);
    current.push_back(ts::Point(0, 0));
}

// Without a glyph, operators that go through check throw Exception 51 and subroutine calls throw
// 46, while arithmetic works and endchar merely sets finished.
CffT2::CffT2(CffDict* c) : cursor(c)
{
    init();
}

CffT2::~CffT2()
{
    delete contour;
    for (ts::Contour* c : contours) delete c;
}

// Meant for a fresh object: contour is set to null here, not deleted.
void CffT2::init()
{
    hStemCount = vStemCount = nesting = 0;
    finished = false;
    globalSubrs = localSubrs = nullptr;
    glyph = nullptr;
    layer = nullptr;
    contour = nullptr;
}

// Called before drawing or hinting. The body layer is looked up on first need, and no longer once
// a blend has begun, because the targets then come from layers.
void CffT2::check()
{
    if (!cursor) throw Exception(52);
    if (!glyph) throw Exception(51);
    if (blendMasters == 0 && !layer) layer = cffmodel::bodyLayer(*glyph);
}

ts::Layer* CffT2::targetLayer(int m) { return blendMasters ? layers[m] : layer; }

ts::Contour* CffT2::targetContour(int m) { return blendMasters ? contours[m] : contour; }

// Appends the current point as it stands, so the caller has to move it first.
void CffT2::addNode(int m, int type)
{
    ts::Contour* c = targetContour(m);
    if (!c) return;
    cffmodel::appendNode(*c, type, current[m]);
}

// An empty contour is skipped, so a closepath followed by a move does not add a second contour.
void CffT2::closePath()
{
    for (int m = 0; m < masters; ++m) {
        ts::Contour* c = targetContour(m);
        ts::Layer* l = targetLayer(m);
        if (!c || cffmodel::nodeCount(*c) == 0) continue;
        cffmodel::finishContour(*c);
        // Has to be read before the contour is emptied below. One master's count stands for all,
        // and mask uses the sum as the node position of a hint change.
        if (m == 0) closedNodes += cffmodel::nodeCount(*c);
        if (l) cffmodel::moveContourToLayer(*l, *c);
        cffmodel::clearContour(*c);
    }
}

// A width is recognised by one operand more than the operator needs, and it lies at the bottom of
// the stack. For rmoveto with three operands, slot 0 is the difference from nominalWidthX: 500 and
// 20 give 520. A negative sum becomes 0.
void CffT2::widthRule(int operandCount)
{
    CffStack& st = cursor->stack;
    if (st.depth > operandCount) {
        if (!noWidth && glyph) cffmodel::setOwnWidth(*glyph, std::max(0.0, nominalWidthX + st._r(0u)));
    }
    st.clear();
}

void CffT2::loadWidth()
{
    CffStack& st = cursor->stack;
    if (!noWidth && st.depth > 0 && glyph)
        cffmodel::setOwnWidth(*glyph, std::max(0.0, nominalWidthX + st._r(0u)));
    st.clear();
}

// Operands are pairs of gap and width, each gap counted from the far edge of the stem before. 10
// 20 30 40 gives a stem at 10 of width 20, then one at 10 + 20 + 30 = 60 of width 40. An odd count
// means that slot 0 is the glyph width, so the pairs start at slot 1.
void CffT2::stems(bool horizontal)
{
    check();
    CffStack& st = cursor->stack;
    int n = st.depth;
    int first = n & 1;
    for (int m = 0; m < masters; ++m) {
        ts::Layer* l = targetLayer(m);
        if (l) cffmodel::reserveHints(*l, n / 2);
        double p = 0, w = 0;
        for (int i = first; i + 1 < n; i += 2) {
            p = p + w + st._r(i, m);
            w = st._r(i + 1, m);
            if (l) cffmodel::addHint(*l, p, w, horizontal);
            // Counted for one master only, since the sums give the length of the mask bytes and
            // that is the same for all of them.
            if (m == 0) {
                if (horizontal)
                    ++hStemCount;
                else
                    ++vStemCount;
            }
        }
    }
    if (first)
        widthRule(0);
    else
        st.clear();
}

void CffT2::mask(bool hintmask)
{
    check();
    // Vertical stems may stand right before the mask without an operator of their own. They must
    // be added first, because they count towards the mask length.
    if (cursor->stack.depth > 0) stems(false);
    cursor->stack.clear();
    // One bit per stem, rounded up to whole bytes: 8 stems take 1 byte, 9 take 2.
    int bytes = (hStemCount + vStemCount + 7) / 8;
    if (hStemCount + vStemCount <= 0) bytes = 0;
    // Most masks fit the fixed buffer; a glyph with more stems than that takes the heap.
    int fixedBytes[32];
    std::vector<int> moreBytes;
    int* maskBytes = fixedBytes;
    if (bytes > 32) {
        moreBytes.resize(bytes);
        maskBytes = moreBytes.data();
    }
    // Read for cntrmask too, although its bits are not used; left in the data, they would be taken
    // for operators.
    for (int i = 0; i < bytes; ++i) maskBytes[i] = cursor->b();
    if (!hintmask) return;
    for (int m = 0; m < masters; ++m) {
        ts::Layer* l = targetLayer(m);
        if (!l) continue;
        ts::Contour* c = targetContour(m);
        // Position of the change, in nodes since the start of the glyph: those in closed contours
        // plus those of the contour being drawn. At 0 nothing has been drawn yet, so no
        // replacement is recorded.
        int j = closedNodes + (c ? cffmodel::nodeCount(*c) : 0);
        if (j > 0) cffmodel::addHintCommand(*l, cffmodel::HintReplace, j);
        int hintCount = cffmodel::hintCount(*l);
        for (int i = 0; i < bytes; ++i) {
            for (int b = 0; b < 8; ++b) {
                // The highest bit comes first: bit 0x20 of the second byte (i = 1, b = 2) is stem
                // 10. Padding bits past the last hint are dropped by the test below.
                if (!(maskBytes[i] & (0x80 >> b))) continue;
                int stem = 8 * i + b;
                if (stem >= hintCount) continue;
                cffmodel::addHintCommand(*l, cffmodel::hintIsHorizontal(*l, stem) ? cffmodel::HintH : cffmodel::HintV,
                                         stem);
            }
        }
    }
}

// Returns false when the charstring has to stop, and true both after a normal return and after an
// endchar inside the subroutine; the caller tells these two apart by finished. A missing index or
// an entry outside it throws.
bool CffT2::callSubr(bool global)
{
    CffStack& st = cursor->stack;
    unsigned char const* savedData = cursor->data;
    uint32_t savedPos = cursor->pos, savedEnd = cursor->end;
    int number;
    st.pop(number);
    CffIndex* index = global ? globalSubrs : localSubrs;
    if (!index || index->empty()) throw Exception(46);
    int c = static_cast<int>(index->count());
    // The range test must follow the bias, since a negative operand is valid as long as the sum is
    // not.
    long entry = static_cast<long>(number) + subrBias(index->count());
    if (entry < 0 || entry >= c) throw Exception(46);
    uint32_t start, length;
    if (!index->entry(static_cast<unsigned>(entry), start, length)) throw Exception(46);
    int depth = st.depth;
    cursor->data = reinterpret_cast<unsigned char const*>(index->data.data());
    cursor->pos = start;
    cursor->end = start + length;
    cursor->maxStack = 514;
    if (st.capacity() != 514) st.resize(514);
    st.depth = depth;
    if (nesting >= kMaxNesting) {
        std::cout << "too deep" << std::endl;
        finished = true;
        return false;
    }
    // Matched by the decrement in go, on a return operator or at the end of the subroutine's data.
    ++nesting;
    if (!go()) {
        finished = true;
        return false;
    }
    // After endchar nothing more is read, so the cursor stays where it is; otherwise it goes back
    // to just behind the call.
    if (finished) return true;
    cursor->data = savedData;
    cursor->pos = savedPos;
    cursor->end = savedEnd;
    cursor->maxStack = 514;
    return true;
}

// Four operands on top describe an accented character: adx, ady, then the codes of base and
// accent. The base goes to 0, 0 and the accent to adx, ady, each named by its code in decimal,
// such as "65".
void CffT2::endchar()
{
    if (!glyph) {
        finished = true;
        return;
    }
    check();
    closePath();
    CffStack& st = cursor->stack;
    // Read from the top, so a width below the four does not shift them. Once they are taken off,
    // loadWidth finds that width in slot 0.
    if (st.depth >= 4) {
        int bchar = st.l(2), achar = st.l(1);
        double adx = st.r(4), ady = st.r(3);
        cffmodel::addComponent(*glyph, std::to_string(bchar), 0, 0);
        cffmodel::addComponent(*glyph, std::to_string(achar), adx, ady);
        st.depth -= 4;
    }
    loadWidth();
    finished = true;
}

// Each master inherits the current point and the unfinished contour, so a blend in the middle of a
// path continues it. The new contours are deleted by the destructor. Requires masters to be set on
// the stack beforehand, or Exception 58 follows.
void CffT2::startBlend()
{
    blendStarted = true;
    int k = cursor->stack.masters;
    if (k <= 0) throw Exception(58);
    ts::Point p = current.empty() ? ts::Point(0, 0) : current[0];
    current.assign(k, p);
    layers.reserve(k);
    contours.reserve(k);
    for (int m = 0; m < k; ++m) {
        // What was drawn and hinted before the blend is the same in every master: each master
        // layer starts with it, or those contours would vanish with the body layer.
        layers.push_back(cffmodel::newLayer(layer));
        ts::Contour* c = new ts::Contour();
        cffmodel::setOpen(*c, false);
        if (contour && cffmodel::nodeCount(*contour) > 0) cffmodel::copyContour(*c, *contour);
        contours.push_back(c);
    }
    // From here on the loops run over k masters, and targetLayer and targetContour index the
    // vectors filled above.
    masters = k;
    blendMasters = k;
}

// Runs until a return, the end of the glyph or a failure. True means a regular end of this level;
// false means that the operator budget ran out, a subroutine failed or the glyph was already
// finished.
bool CffT2::go()
{
    if (finished) return false;
    CffStack& st = cursor->stack;
    for (;;) {
        // The counter is not reset for a subroutine, so the budget covers the whole glyph. Nested
        // calls that each repeat others could multiply the work far beyond the size of the data.
        if (++operators > kMaxOperators) {
            finished = true;
            return false;
        }
        // Operands are on the stack by the time an operator comes back. Two-byte operators appear
        // as 1000 plus their second byte, so 12 34 is 1034.
        int op = cursor->t2code();
        int n = st.depth;
        switch (op) {
        // End of data. CFF2 charstrings have neither return nor endchar, so this stands for a
        // return inside a subroutine and for endchar at the outer level.
        case -1:
            if (nesting > 0) {
                --nesting;
                return true;
            }
            endchar();
            return true;
        case 11:  // return
            --nesting;
            return true;
        case 14:  // endchar
            endchar();
            return true;
        case 21:  // rmoveto
            check();
            if (n < 2) throw Exception(40);
            // The old contour must go before the new start point is added, or the move would land
            // inside it. The deltas are taken from the top of the stack, which leaves a width in
            // slot 0 to widthRule.
            closePath();
            for (int m = 0; m < masters; ++m) {
                current[m].x += st._r(n - 2, m);
                current[m].y += st._r(n - 1, m);
                addNode(m, cffmodel::NodeMove);
            }
            widthRule(2);
            break;
        case 22:  // hmoveto
        case 4:   // vmoveto
            check();
            if (n < 1) throw Exception(40);
            closePath();
            for (int m = 0; m < masters; ++m) {
                if (op == 22)
                    current[m].x += st._r(n - 1, m);
                else
                    current[m].y += st._r(n - 1, m);
                addNode(m, cffmodel::NodeMove);
            }
            widthRule(1);
            break;
        case 5:  // rlineto
            check();
            for (int m = 0; m < masters; ++m)
                for (int i = 0; i + 1 < n; i += 2) {
                    current[m].x += st._r(i, m);
                    current[m].y += st._r(i + 1, m);
                    addNode(m, cffmodel::NodeOn);
                }
            st.clear();
            break;
        case 6:  // hlineto
        case 7:  // vlineto
            check();
            for (int m = 0; m < masters; ++m) {
                // Restarted for each master; the direction then alternates with every operand, so
                // hlineto with 10 20 30 draws across, up and across.
                bool horizontal = op == 6;
                for (int i = 0; i < n; ++i) {
                    if (horizontal)
                        current[m].x += st._r(i, m);
                    else
                        current[m].y += st._r(i, m);
                    addNode(m, cffmodel::NodeOn);
                    horizontal = !horizontal;
                }
            }
            st.clear();
            break;
        case 8:   // rrcurveto
        case 24:  // rcurveline
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                int i = 0;
                for (; i + 6 <= n; i += 6) {
                    p.x += st._r(i, m), p.y += st._r(i + 1, m);
                    addNode(m, cffmodel::NodeCurve);
                    p.x += st._r(i + 2, m), p.y += st._r(i + 3, m);
                    addNode(m, cffmodel::NodeCurve);
                    p.x += st._r(i + 4, m), p.y += st._r(i + 5, m);
                    addNode(m, cffmodel::NodeOn);
                }
                if (op == 24) {
                    p.x += st._r(i, m), p.y += st._r(i + 1, m);
                    addNode(m, cffmodel::NodeOn);
                }
            }
            st.clear();
            break;
        case 25:  // rlinecurve
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                int i = 0;
                if (n >= 7) {
                    for (int k = 0;; k += 2) {
                        p.x += st._r(k, m), p.y += st._r(k + 1, m);
                        addNode(m, cffmodel::NodeOn);
                        i = k + 2;
                        // Stops when the curve's six operands remain. With n = 10, lines use slots
                        // 0 to 3 and the curve 4 to 9; with n = 6 no line is drawn.
                        if (k + 8 >= n) break;
                    }
                }
                p.x += st._r(i, m), p.y += st._r(i + 1, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(i + 2, m), p.y += st._r(i + 3, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(i + 4, m), p.y += st._r(i + 5, m);
                addNode(m, cffmodel::NodeOn);
            }
            st.clear();
            break;
        case 26:  // vvcurveto
        case 27:  // hhcurveto
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                // The operands come in fours, with one more if the count is odd. If n has the bit
                // of value 2 set, the loop starts at slot 2, so that the last group ends exactly
                // at n: for n = 6 the curve uses slots 2 to 5.
                int end = n & ~2;
                for (int i = n & 2; i < end;) {
                    // True for the first curve at most: with n = 9, slot 0 shifts the start
                    // sideways, and the 8 operands left are two plain curves.
                    bool extra = ((n - i) & 1) != 0;
                    if (extra) {
                        if (op == 26)
                            p.x += st._r(i, m);
                        else
                            p.y += st._r(i, m);
                        ++i;
                    }
                    if (op == 26)
                        p.y += st._r(i, m);
                    else
                        p.x += st._r(i, m);
                    addNode(m, cffmodel::NodeCurve);
                    p.x += st._r(i + 1, m), p.y += st._r(i + 2, m);
                    addNode(m, cffmodel::NodeCurve);
                    if (op == 26)
                        p.y += st._r(i + 3, m);
                    else
                        p.x += st._r(i + 3, m);
                    addNode(m, cffmodel::NodeOn);
                    i += 4;
                }
            }
            st.clear();
            break;
        case 30:  // vhcurveto
        case 31:  // hvcurveto
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                bool horizontal = op == 31;
                int end = n & ~2;
                for (int i = n & 2; i < end;) {
                    // The last curve may carry a fifth operand for the axis its end tangent would
                    // leave unchanged. With n = 9 the first curve takes slots 0 to 3, and at i = 4
                    // five remain, so slot 8 is that operand.
                    bool extra = end - i == 5;
                    if (horizontal)
                        p.x += st._r(i, m);
                    else
                        p.y += st._r(i, m);
                    addNode(m, cffmodel::NodeCurve);
                    p.x += st._r(i + 1, m), p.y += st._r(i + 2, m);
                    addNode(m, cffmodel::NodeCurve);
                    if (horizontal)
                        p.y += st._r(i + 3, m);
                    else
                        p.x += st._r(i + 3, m);
                    if (extra) {
                        if (horizontal)
                            p.x += st._r(i + 4, m);
                        else
                            p.y += st._r(i + 4, m);
                    }
                    addNode(m, cffmodel::NodeOn);
                    i += extra ? 5 : 4;
                    horizontal = !horizontal;
                }
            }
            st.clear();
            break;
        case 1034:  // hflex
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                double y0 = p.y;
                p.x += st._r(0, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(1, m), p.y += st._r(2, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(3, m);
                addNode(m, cffmodel::NodeOn);
                p.x += st._r(4, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(5, m), p.y -= st._r(2, m);
                addNode(m, cffmodel::NodeCurve);
                // Assigned rather than summed, so the end is level with the start even if adding
                // and subtracting the same delta rounds.
                p.x += st._r(6, m), p.y = y0;
                addNode(m, cffmodel::NodeOn);
            }
            st.clear();
            break;
        case 1035:  // flex
            check();
            for (int m = 0; m < masters; ++m) {
                static int const kinds[6] = {cffmodel::NodeCurve, cffmodel::NodeCurve, cffmodel::NodeOn,
                                             cffmodel::NodeCurve, cffmodel::NodeCurve, cffmodel::NodeOn};
                // Twelve operands make the six points. The flex depth in slot 12 is not read, as
                // both curves are always drawn.
                for (int k = 0; k < 6; ++k) {
                    current[m].x += st._r(2 * k, m), current[m].y += st._r(2 * k + 1, m);
                    addNode(m, kinds[k]);
                }
            }
            st.clear();
            break;
        case 1036:  // hflex1
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                double y0 = p.y;
                p.x += st._r(0, m), p.y += st._r(1, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(2, m), p.y += st._r(3, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(4, m);
                addNode(m, cffmodel::NodeOn);
                p.x += st._r(5, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(6, m), p.y += st._r(7, m);
                addNode(m, cffmodel::NodeCurve);
                p.x += st._r(8, m), p.y = y0;
                addNode(m, cffmodel::NodeOn);
            }
            st.clear();
            break;
        case 1037:  // flex1
            check();
            for (int m = 0; m < masters; ++m) {
                ts::Point& p = current[m];
                ts::Point p0 = p;
                static int const kinds[5] = {cffmodel::NodeCurve, cffmodel::NodeCurve, cffmodel::NodeOn,
                                             cffmodel::NodeCurve, cffmodel::NodeCurve};
                for (int k = 0; k < 5; ++k) {
                    p.x += st._r(2 * k, m), p.y += st._r(2 * k + 1, m);
                    addNode(m, kinds[k]);
                }
                // The eleventh operand belongs to the axis with the larger total movement, and the
                // other axis returns to its start. After five deltas adding up to 100, 5 it is
                // added to x and y goes back; a tie goes to y.
                if (std::fabs(p.x - p0.x) > std::fabs(p.y - p0.y)) {
                    p.x += st._r(10, m);
                    p.y = p0.y;
                } else {
                    p.y += st._r(10, m);
                    p.x = p0.x;
                }
                addNode(m, cffmodel::NodeOn);
            }
            st.clear();
            break;
        case 9:  // closepath
            check();
            closePath();
            break;
        case 1:   // hstem
        case 18:  // hstemhm
            stems(true);
            break;
        case 3:   // vstem
        case 23:  // vstemhm
            stems(false);
            break;
        case 19:  // hintmask
        case 20:  // cntrmask
            mask(op == 19);
            break;
        case 10:  // callsubr
        case 29:  // callgsubr
            if (!callSubr(op == 29)) return false;
            if (finished) return true;
            break;
        case 16: {  // blend
            // Has to come before any operand is used, so that the blended values find separate
            // layers. The results stay on the stack for the next operator.
            if (!blendStarted) startBlend();
            int count;
            st.pop(count);
            st.blend(count);
            break;
        }
        case 15: {  // vsindex
            int index;
            st.pop(index);
            // Only index 0 is accepted, and only before the first blend.
            if (blendStarted) throw Exception(57);
            if (index != 0) throw Exception(59);
            break;
        }
        case 1003: {  // and
            int b, a;
            st.pop(b), st.pop(a);
            // Logic uses the integer form: a square root of 0.4 is stored with integer 0 and
            // counts as false.
            st.push((a != 0 && b != 0) ? 1 : 0);
            break;
        }
        case 1004: {  // or
            int b, a;
            st.pop(b), st.pop(a);
            st.push((a != 0 || b != 0) ? 1 : 0);
            break;
        }
        case 1005: {  // not
            int a;
            st.pop(a);
            st.push(a == 0 ? 1 : 0);
            break;
        }
        case 1009: {  // abs
            int a;
            double x;
            st.pop(a, x);
            st.push(a < 0 ? wrapSub(0, a) : a, std::fabs(x));
            break;
        }
        case 1010:    // add
        case 1011:    // sub
        case 1024: {  // mul
            int bi, ai;
            double bx, ax;
            st.pop(bi, bx), st.pop(ai, ax);
            if (op == 1010)
                st.push(wrapAdd(ai, bi), ax + bx);
            else if (op == 1011)
                st.push(wrapSub(ai, bi), ax - bx);
            else
                st.push(wrapMul(ai, bi), ax * bx);
            break;
        }
        case 1012: {  // div
            int bi, ai;
            double bx, ax;
            st.pop(bi, bx), st.pop(ai, ax);
            if (bx == 0) throw Exception(47);
            // The real divisor can be nonzero while its integer form is 0, as for 0.4; the
            // dividend is kept then, as an integer division by zero is undefined. A divisor of -1
            // goes through wrapSub because -2147483648 / -1 does not fit an int.
            int q = ai;
            if (bi != 0) q = (bi == -1) ? wrapSub(0, ai) : ai / bi;
            st.push(q, ax / bx);
            break;
        }
        case 1014: {  // neg
            int a;
            double x;
            st.pop(a, x);
            st.push(wrapSub(0, a), -x);
            break;
        }
        case 1015: {  // eq
            double b, a;
            st.pop(b), st.pop(a);
            st.push(a == b ? 1 : 0);
            break;
        }
        case 1018:  // drop
            cursor->drop(1);
            break;
        case 1020: {  // put
            int i, v;
            double x;
            // The index lies on top of the value, so it is popped first.
            st.pop(i);
            st.pop(v, x);
            st.put(i, v, x);
            break;
        }
        case 1021: {  // get
            int i, v;
            double x;
            st.pop(i);
            st.get(i, v, x);
            st.push(v, x);
            break;
        }
        case 1022: {  // ifelse
            double v2, v1;
            int s2, s1;
            // Popped in reverse of s1 s2 v1 v2: 5 6 1 2 leaves 5, because 1 <= 2.
            st.pop(v2), st.pop(v1), st.pop(s2), st.pop(s1);
            st.push(v1 <= v2 ? s1 : s2);
            break;
        }
        case 1023:  // random
            st.push(static_cast<double>(std::rand()) / 2147483647.0);
            break;
        case 1026: {  // sqrt
            double a;
            st.pop(a);
            if (a < 0) throw Exception(48);
            st.push(std::sqrt(a));
            break;
        }
        case 1027: {  // dup
            int a;
            double x;
            st.pop(a, x);
            st.push(a, x);
            st.push(a, x);
            break;
        }
        case 1028: {  // exch
            int bi, ai;
            double bx, ax;
            st.pop(bi, bx), st.pop(ai, ax);
            st.push(bi, bx);
            st.push(ai, ax);
            break;
        }
        case 1029: {  // index
            int i;
            st.pop(i);
            // A negative index duplicates the top value. The depth test comes before i + 1 is
            // formed, since l and r count from 1.
            if (i < 0) i = 0;
            if (i >= st.depth) throw Exception(40);
            st.push(st.l(i + 1), st.r(i + 1));
            break;
        }
        case 1030: {  // roll
            int j, count;
            st.pop(j), st.pop(count);
            if (count < 0) throw Exception(49);
            // Tested here because the roll functions ignore a count above depth without an error.
            if (count > st.depth) throw Exception(40);
            if (count > 1 && j != 0) {
                // Rolling N values N times is no roll at all; hostile counts would otherwise loop.
                long times = std::labs(static_cast<long>(j)) % count;
                for (long t = 0; t < times; ++t) {
                    if (j > 0)
                        st.rollUp(count);
                    else
                        st.rollDown(count);
                }
            }
            break;
        }
        // Takes its four operands off the stack and has no other effect; 1013 does the same with
        // three.
        case 1008:
            if (st.depth < 4) throw Exception(40);
            st.depth -= 4;
            break;
        case 1013:
            if (st.depth < 3) throw Exception(40);
            st.depth -= 3;
            break;
        default:
            // Reserved and obsolete operators (dotsection among them) leave everything as it is.
            break;
        }
        if (finished) return false;
    }
}

}  // namespace ot
