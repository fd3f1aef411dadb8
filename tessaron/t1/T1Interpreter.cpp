// The Type 1 charstring interpreter: outlines, hints and hint replacement, flex, seac operands.
#include "tessaron/t1/T1Parser.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace t1 {

namespace {

// The format's own limit on nested subroutine calls.
int const kMaxSubrDepth = 10;
// Work per glyph is bounded: subroutines that call each other in a long chain cannot hang the reader.
long const kMaxOperators = 1 << 16;
// The glyph-local errors that cost only the glyph.
int32_t const kStackFull = 4007;
int32_t const kStackShort = 4008;
int32_t const kBadOperator = 4011;
int32_t const kTooMuchWork = 4027;
int32_t const kBlendCount = 4018;

} // namespace

void T1Stack::reset()
{
    top = 0;
    blends = 0;
    error = 0;
}

void T1Stack::forget()
{
    while (blends > 0 && blend[blends - 1].slot >= top) --blends;
    // The tail is already trimmed; this closes gaps among the rest. An entry left for a freed slot
    // would lend its master values to the next number pushed there.
    int kept = 0;
    for (int i = 0; i < blends; ++i)
        if (blend[i].slot < top) blend[kept++] = blend[i];
    blends = kept;
}

// Replaces the operands of a multiple master blend by count results. Below the operand count lie
// the first master's values, then k - 1 deltas for each result. With two masters, 100 20 2 and
// count 1 leave 100 on the stack and an entry holding 100 and 120.
void T1Stack::fillMM(int count)
{
    int const n = int(pop());
    if (error) return;
    int const k = std::max(masters, 1);
    if (n != count * k) {
        error = kBlendCount;
        return;
    }
    if (empty(n)) return;
    int const base = top - n;
    double first[kSize];
    BlendEntry made[kSize];
    for (int r = 0; r < count; ++r) {
        first[r] = values[base + r];
        made[r].slot = base + r;
        made[r].values[0] = first[r];
        for (int m = 1; m < k && m < kMasters; ++m)
            made[r].values[m] = first[r] + values[base + count + r * (k - 1) + (m - 1)];
    }
    // The results are computed before this point because the pushes below overwrite the operands.
    // They land in the slots from base on, as noted in each entry.
    drop(n);
    for (int r = 0; r < count; ++r) {
        push(first[r]);
        if (blends >= kSize) {
            error = kStackFull;
            return;
        }
        blend[blends++] = made[r];
    }
}

// Depth 0 is the top. A slot without a blend entry is the same for every master, so its plain
// value is returned.
double T1Stack::getMM(int master, int depth)
{
    double const plain = get(depth);
    int const slot = top - 1 - depth;
    for (int i = blends - 1; i >= 0 && i >= blends - 1 - depth; --i)
        if (blend[i].slot == slot) return blend[i].values[std::min(std::max(master, 0), kMasters - 1)];
    return plain;
}

// A value that does not fit is lost and the error set; the interpreter loop tests the error before
// its next step.
void T1Stack::push(double v)
{
    if (top >= kSize) {
        error = kStackFull;
        return;
    }
    values[top++] = v;
}

// An empty stack gives 0 and sets the error, so callers may finish their step before checking.
double T1Stack::pop()
{
    if (top <= 0) {
        error = kStackShort;
        return 0;
    }
    double const v = values[--top];
    forget();
    return v;
}

double T1Stack::get(int i)
{
    if (i < 0 || i >= top) {
        error = kStackShort;
        return 0;
    }
    return values[top - 1 - i];
}

// True means that fewer than n values are present, not that the stack is empty, and it sets the
// error as well.
bool T1Stack::empty(int n)
{
    if (top < n) {
        error = kStackShort;
        return true;
    }
    return false;
}

void T1Stack::drop(int n)
{
    if (top < n) {
        error = kStackShort;
        top = 0;
        blends = 0;
        return;
    }
    top -= n;
    forget();
}

// Runs one decrypted charstring and returns a new glyph, which the caller takes over. Errors noted
// on the stack cost just this glyph and give null; exceptions are passed on after the glyph is
// removed. Position selects the component record that the width and seac operators fill.
ts::Glyph* T1Parser::decompileGlyph(std::vector<uint8_t> const& bytes, size_t position)
{
    stack_.reset();
    stack_.masters = std::max(layers_, 1);
    flex_ = false;
    flexCount_ = 0;
    sbx_ = sby_ = x_ = y_ = 0;
    nodes_ = 0;
    operators_ = 0;
    stop_ = false;
    position_ = position;
    // The record must exist before the run, since the operators index it directly.
    if (components_.size() <= position) components_.resize(position + 1);
    auto* g = new ts::Glyph();
    glyph_ = g;
    layer0_ = g->tsDataCreate()->bodyLayerStrict();
    ts::Contour working;
    // The contour lives in this call's frame, so the member is reset on each way out.
    contour_ = &working;
    try {
        localDecompile(bytes, 0);
    } catch (...) {
        g->remove();
        glyph_ = nullptr;
        layer0_ = nullptr;
        contour_ = nullptr;
        throw;
    }
    contour_ = nullptr;
    glyph_ = nullptr;
    if (stack_.error != 0) {
        layer0_ = nullptr;
        g->remove();
        return nullptr;
    }
    bool const body = std::any_of(layer0_->shapes.begin(), layer0_->shapes.end(),
                                  [](ts::Shape const& s) { return !s.contours.empty(); }) ||
                      !layer0_->components.empty();
    layer0_ = nullptr;
    // A glyph that draws nothing, such as a space, ends up without layers; its width remains on
    // the glyph, where the width operator also stored it.
    if (!body) g->tsDataCreate()->layers.clear();
    return g;
}

// Places a node at the current point. An on-curve node that opens an empty contour becomes its
// move node.
void T1Parser::addNode(int type)
{
    auto const kind = contour_->nodes.empty() && type == ts::Node::On ? ts::Node::Move : ts::Node::NodeType(type);
    contour_->nodes.emplace_back(kind, ts::Point(x_, y_));
}

void T1Parser::closepath()
{
    if (!contour_ || contour_->nodes.empty()) return;
    contour_->open = false;
    contour_->autoSmooth();
    contour_->autoInterpolated();
    // Nodes of finished contours are summed here, before the clearing, so hint replacement can
    // count nodes across the whole glyph.
    nodes_ += int(contour_->nodes.size());
    layer0_->addContour(*contour_);
    contour_->nodes.clear();
}

// Returns the index of an equal hint or -1, which lets repeated stems share one entry.
int T1Parser::findHint(ts::Hint const& hint) const
{
    for (size_t i = 0; i < layer0_->hints.size(); ++i)
        if (layer0_->hints[i] == hint) return int(i);
    return -1;
}

// Subroutines carry their own numbers, so a number is searched for rather than used as an index;
// -1 means it was not found.
int T1Parser::getSubrNum(int32_t n) const
{
    for (size_t i = 0; i < subrs_.size(); ++i)
        if (subrs_[i].number == n) return int(i);
    return -1;
}

// Stem positions count from the sidebearing point: with sbx_ at 50, a vertical stem at 30 is
// stored at 80. A repeated stem reuses its hint, but a command is added each time, since the
// program records when stems take effect.
void T1Parser::stem(bool horizontal, double pos, double width)
{
    ts::Hint h;
    h.horizontal = horizontal;
    h.v = pos + (horizontal ? sby_ : sbx_);
    h.dv = width;
    int i = findHint(h);
    if (i < 0) {
        layer0_->hints.push_back(h);
        i = int(layer0_->hints.size()) - 1;
    }
    ts::HintCommand c;
    c.code = horizontal ? ts::HintCommand::hintH : ts::HintCommand::hintV;
    c.index = i;
    c.subrIndex = -1;
    layer0_->hintsProgram.push_back(c);
}

// Runs the bytes of a glyph or a subroutine. Called recursively, it shares stack, current point
// and contour with its caller, and stop_ or a stack error ends all levels. A number or operator
// cut off by the end of the bytes ends the routine quietly.
void T1Parser::localDecompile(std::vector<uint8_t> const& bytes, int depth)
{
    T1Stack& st = stack_;
    // Operands of drawing, hint and metric operators are the selected master's values.
    int const master = int(selected());
    // Index 0 is the last operand, so operators list their operands with falling indexes.
    auto arg = [&](int i) { return st.masters > 1 ? st.getMM(master, i) : st.get(i); };
    auto moveTo = [&](double dx, double dy) {
        x_ += dx;
        y_ += dy;
        // During flex a move only shifts the current point, which othersubr 2 then records;
        // starting a contour here would tear the outline apart.
        if (flex_) return;
        // A contour still open at a move is finished first, so a charstring may leave out its
        // closepath.
        closepath();
        contour_->nodes.emplace_back(ts::Node::Move, ts::Point(x_, y_));
    };
    auto lineTo = [&](double dx, double dy) {
        x_ += dx;
        y_ += dy;
        addNode(ts::Node::On);
    };
    auto curveTo = [&](double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
        x_ += dx1;
        y_ += dy1;
        addNode(ts::Node::Curve);
        x_ += dx2;
        y_ += dy2;
        addNode(ts::Node::Curve);
        x_ += dx3;
        y_ += dy3;
        addNode(ts::Node::On);
    };
    // The leading bytes are encryption padding that stays in after decryption, in subroutines as
    // in glyphs.
    size_t i = lenIV_;
    while (i < bytes.size() && !stop_ && st.error == 0) {
        int const v = bytes[i];
        if (v >= 32) {
            if (v <= 246) {
                // One byte covers -107 to 107: byte 139 is 0.
                st.push(v - 139);
                i += 1;
            } else if (v <= 250) {
                if (i + 1 >= bytes.size()) return;
                // Two bytes cover 108 to 1131: 247 0 gives 108 and 250 255 gives 768 + 255 + 108.
                st.push((v - 247) * 256 + bytes[i + 1] + 108);
                i += 2;
            } else if (v <= 254) {
                if (i + 1 >= bytes.size()) return;
                // The mirror of the range above, from -108 down to -1131.
                st.push(-(v - 251) * 256 - bytes[i + 1] - 108);
                i += 2;
            } else {
                if (i + 4 >= bytes.size()) return;
                uint32_t const u = (uint32_t(bytes[i + 1]) << 24) | (uint32_t(bytes[i + 2]) << 16) |
                                   (uint32_t(bytes[i + 3]) << 8) | uint32_t(bytes[i + 4]);
                // The bytes are joined unsigned and then taken as signed, so four 0xFF bytes give
                // -1.
                st.push(double(int32_t(u)));
                i += 5;
            }
            continue;
        }
        // The count runs on through subroutine calls, as it is reset per glyph and not per
        // routine.
        if (++operators_ > kMaxOperators) {
            st.error = kTooMuchWork;
            return;
        }
        int op = v;
        if (v == 12) {
            if (i + 1 >= bytes.size()) return;
            // Escaped operators are numbered from 1200, so 12 7 becomes 1207 and cannot clash with
            // a one-byte operator.
            op = 1200 + int(static_cast<signed char>(bytes[i + 1]));
            i += 2;
        } else {
            i += 1;
        }
        switch (op) {
        case 1: // hstem
        case 3: // vstem
            // A shortage of operands sets the error here; the break leaves the switch and the loop
            // condition then ends the run.
            if (st.empty(2)) break;
            stem(op == 1, arg(1), arg(0));
            st.drop(2);
            break;
        case 4:
            if (st.empty(1)) break;
            moveTo(0, arg(0));
            st.drop(1);
            break;
        case 21:
            if (st.empty(2)) break;
            moveTo(arg(1), arg(0));
            st.drop(2);
            break;
        case 22:
            if (st.empty(1)) break;
            moveTo(arg(0), 0);
            st.drop(1);
            break;
        case 5:
            if (st.empty(2)) break;
            lineTo(arg(1), arg(0));
            st.drop(2);
            break;
        case 6:
            if (st.empty(1)) break;
            lineTo(arg(0), 0);
            st.drop(1);
            break;
        case 7:
            if (st.empty(1)) break;
            lineTo(0, arg(0));
            st.drop(1);
            break;
        case 8:
            if (st.empty(6)) break;
            curveTo(arg(5), arg(4), arg(3), arg(2), arg(1), arg(0));
            st.drop(6);
            break;
        case 30:
            if (st.empty(4)) break;
            // Starts vertically and ends horizontally, so the first dx and last dy are zero and
            // four operands suffice. Operator 31 is the reverse.
            curveTo(0, arg(3), arg(2), arg(1), arg(0), 0);
            st.drop(4);
            break;
        case 31:
            if (st.empty(4)) break;
            curveTo(arg(3), 0, arg(2), arg(1), 0, arg(0));
            st.drop(4);
            break;
        case 9:
            closepath();
            break;
        case 10: {
            if (st.empty(1)) break;
            int const n = int(st.pop());
            int const s = getSubrNum(n);
            if (s < 0) throw Exception(4009);
            if (depth >= kMaxSubrDepth) {
                st.error = kTooMuchWork;
                return;
            }
            localDecompile(subrs_[size_t(s)].bytes, depth + 1);
            break;
        }
        case 11:
        case 15:
            return;
        case 14:
            closepath();
            // A plain return would leave just this routine; the flag stops the calling ones too.
            stop_ = true;
            return;
        case 13:
        case 1207: {
            bool const sbw = op == 1207;
            if (st.empty(sbw ? 4 : 2)) break;
            double const sbx = arg(sbw ? 3 : 1);
            double const sby = sbw ? arg(2) : 0;
            double const wx = arg(sbw ? 1 : 0);
            double const wy = sbw ? arg(0) : 0;
            st.drop(sbw ? 4 : 2);
            // The sidebearing point becomes the current point, from which the first relative move
            // counts, and the origin for later stems.
            sbx_ = x_ = sbx;
            sby_ = y_ = sby;
            layer0_->advanceWidth = std::max(wx, 0.0);
            layer0_->hasAdvanceWidth = true;
            glyph_->advanceWidth = layer0_->advanceWidth;
            if (sbw) {
                layer0_->advanceHeight = std::max(wy, 0.0);
                layer0_->hasAdvanceHeight = true;
                glyph_->advanceHeight = layer0_->advanceHeight;
            }
            ComponentRecord& r = components_[position_];
            r.sbx = sbx;
            // Cleared here because the width operator comes first; a following seac sets it again.
            r.seac = false;
            break;
        }
        case 1201: // vstem3
        case 1202: // hstem3
            if (st.empty(6)) break;
            // The pairs are taken from the top of the stack, so the last of the three stems is
            // added first.
            for (int k = 0; k < 3; ++k) stem(op == 1202, arg(2 * k + 1), arg(2 * k));
            st.drop(6);
            break;
        case 1206: { // seac
            if (st.empty(5)) break;
            ComponentRecord& r = components_[position_];
            // An accented character is only recorded here as two character codes and an offset; no
            // outline is added by this operator.
            r.seac = true;
            r.asb = arg(4);
            r.adx = arg(3);
            r.ady = arg(2);
            r.base = int32_t(st.get(1));
            r.accent = int32_t(st.get(0));
            r.sbx = sbx_;
            st.drop(5);
            break;
        }
        case 1212: { // div
            // The top value is the divisor: 7 2 gives 3.5. An empty stack or a zero divisor
            // throws, while a missing dividend sets the stack error.
            if (st.top == 0) throw Exception(4010);
            double const b = st.pop();
            if (b == 0) throw Exception(4010);
            double const a = st.pop();
            if (st.error) break;
            st.push(a / b);
            break;
        }
        case 1216: { // callothersubr
            if (st.empty(2)) break;
            // The othersubr number lies on top, with its argument count beneath and the arguments
            // under that.
            int const number = int(st.pop());
            switch (number) {
            case 0:
                // The end of flex brings height, x, y and their count. Two go here and two with
                // the setcurrentpoint that follows; their values are not needed, as x_ and y_
                // already stand at the end point.
                st.drop(2);
                break;
            case 1: {
                flex_ = true;
                flexCount_ = 0;
                int const n = int(st.pop());
                st.drop(n);
                break;
            }
            case 2: {
                int const n = int(st.pop());
                if (flex_) {
                    ++flexCount_;
                    // The first of the seven moves leads to the reference point, which is no part
                    // of the outline. Calls 2 to 7 fill indexes 1 to 6, and the seventh turns them
                    // into two curves.
                    if (flexCount_ >= 2 && flexCount_ <= 7) {
                        flexX_[flexCount_ - 1] = x_;
                        flexY_[flexCount_ - 1] = y_;
                    }
                    if (flexCount_ == 7) {
                        flex_ = false;
                        static int const kinds[6] = {ts::Node::Curve, ts::Node::Curve, ts::Node::On,
                                                     ts::Node::Curve, ts::Node::Curve, ts::Node::On};
                        for (int k = 0; k < 6; ++k)
                            contour_->nodes.emplace_back(ts::Node::NodeType(kinds[k]),
                                                         ts::Point(flexX_[k + 1], flexY_[k + 1]));
                    }
                }
                st.drop(n);
                break;
            }
            case 3: {
                ts::HintCommand c;
                c.code = ts::HintCommand::replace;
                // The index counts nodes from the start of the glyph: 12 in finished contours and
                // 5 in the open one give 17.
                c.index = nodes_ + int(contour_->nodes.size());
                c.subrIndex = -1;
                layer0_->hintsProgram.push_back(c);
                // Only the argument count is dropped. The subroutine number stays for the callsubr
                // that follows, since pop does nothing here.
                st.drop(1);
                break;
            }
            // Othersubrs 14 to 18 blend 1, 2, 3, 4 and 6 results.
            case 14: st.fillMM(1); break;
            case 15: st.fillMM(2); break;
            case 16: st.fillMM(3); break;
            case 17: st.fillMM(4); break;
            case 18: st.fillMM(6); break;
            default: {
                // An unknown othersubr has no effect beyond removing its arguments, so the glyph
                // can still be read.
                int const n = int(st.pop());
                st.drop(n);
                break;
            }
            }
            break;
        }
        case 1217: // pop: results of callothersubr stay on the stack
        case 1200: // dotsection
            break;
        case 1233: // setcurrentpoint
            st.drop(2);
            break;
        default:
            st.error = kBadOperator;
            return;
        }
    }
}

} // namespace t1
