// The adaptive Huffman model: initial tree, sibling-property update, coding and the tree check.
#include "tessaron/eot/Ahuff.h"

#include "tessaron/eot/BitIO.h"
#include "tessaron/eot/Exception.h"

#include <sstream>
#include <utility>

namespace eot {

// Codes symbols with a Huffman tree that changes as it is used. The nodes lie in one array with
// the root at index 1, and symbolIndex_ gives the leaf of a symbol. Writing climbs from leaf to
// root, reading descends from root to leaf, and both then call updateWeight, so two coders that
// start with the same range and handle the same symbols hold the same tree. Weights never rise
// with the index, and updateWeight swaps nodes to keep it so. An init must run before any coding.
void Ahuff::init(BitIOWriter* writer, int const& range)
{
    writer_ = writer;
    reader_ = nullptr;
    init(range);
}

void Ahuff::init(BitIOReader* reader, int const& range)
{
    reader_ = reader;
    writer_ = nullptr;
    init(range);
}

// Builds the same start tree for both directions; without a stream it is enough for
// writeSymbolCost.
void Ahuff::init(int const& range)
{
    range_ = range;
    // bitsUsed returns at least 1, so a non-zero bitCount2_ also marks a range of 257 to 511. A
    // range of 300 gives bitsUsed(43) = 6.
    bitCount2_ = (range >= 257 && range <= 511) ? bitsUsed(range - 257) : 0;
    // Index 0 is unused. A range of 4 gives inner nodes 1 to 3 and leaves 4 to 7; the highest
    // index, 2 * range - 1, must fit int16_t.
    tree_.assign(size_t(2 * range), TreeNode());
    symbolIndex_.assign(size_t(range), 0);
    for (int i = 2; i < 2 * range; ++i) {
        tree_[size_t(i)].up = int16_t(i / 2);
        tree_[size_t(i)].weight = 1;
    }
    for (int i = 1; i < range; ++i) {
        tree_[size_t(i)].left = int16_t(2 * i);
        tree_[size_t(i)].right = int16_t(2 * i + 1);
    }
    for (int s = 0; s < range; ++s) {
        tree_[size_t(s)].code = -1;
        TreeNode& leaf = tree_[size_t(range + s)];
        leaf.code = s;
        leaf.left = leaf.right = -1;
        symbolIndex_[size_t(s)] = int16_t(range + s);
    }
    // Needs the leaf weights of 1 and the child links set above.
    initWeight(ROOT);
    if (bitCount2_ != 0) {
        // These extra counts shorten the codes of chosen symbols before any data. They are part of
        // the format: both sides must apply them in the same number and order.
        updateWeight(symbolIndex_[256]);
        updateWeight(symbolIndex_[257]);
        for (int i = 0; i < 12; ++i) updateWeight(symbolIndex_[size_t(range - 3)]);
        for (int i = 0; i < 6; ++i) updateWeight(symbolIndex_[size_t(range - 2)]);
    } else {
        for (int pass = 0; pass < 2; ++pass)
            for (int s = 0; s < range; ++s) updateWeight(symbolIndex_[size_t(s)]);
    }
}

void Ahuff::initWeight(short const& node)
{
    TreeNode& n = tree_[size_t(node)];
    if (n.left < 0) return;
    initWeight(n.left);
    initWeight(n.right);
    n.weight = tree_[size_t(n.left)].weight + tree_[size_t(n.right)].weight;
}

// Exchanges what two positions hold but not their up links, since a position keeps its parent.
// Neither node may be an ancestor of the other.
void Ahuff::swapNodes(short const& a, short const& b)
{
    TreeNode& na = tree_[size_t(a)];
    TreeNode& nb = tree_[size_t(b)];
    std::swap(na.left, nb.left);
    std::swap(na.right, nb.right);
    std::swap(na.code, nb.code);
    std::swap(na.weight, nb.weight);
    // The moved contents still have links to their old position: children get the new parent, and
    // a leaf gets its new entry in symbolIndex_.
    for (short p : {a, b}) {
        TreeNode const& n = tree_[size_t(p)];
        if (n.left >= 0) {
            tree_[size_t(n.left)].up = p;
            tree_[size_t(n.right)].up = p;
        } else {
            symbolIndex_[size_t(n.code)] = p;
        }
    }
}

// Adds one to a leaf and its ancestors. Before each step the node moves to the lowest index of
// equal weight, so the increase cannot break the order. With weights 4,2,2,1,1,1,1 from index 1,
// raising node 7 swaps it with node 4 and ends at 5,3,2,2,1,1,1.
void Ahuff::updateWeight(short a)
{
    while (a != ROOT) {
        int32_t const w = tree_[size_t(a)].weight;
        if (tree_[size_t(a - 1)].weight == w) {
            short b = short(a - 1);
            while (b > ROOT && tree_[size_t(b - 1)].weight == w) --b;
            if (b > ROOT) {
                swapNodes(a, b);
                a = b;
            }
        }
        // w is still right after a swap, because the two nodes had equal weights.
        tree_[size_t(a)].weight = w + 1;
        a = tree_[size_t(a)].up;
    }
    tree_[ROOT].weight++;
}

void Ahuff::writeSymbol(int const& symbol)
{
    // The depth of the tree is bounded by its node count: no fixed path buffer to overrun.
    std::vector<bool> path;
    // The climb yields the bits last first, with true for a right child, so they are collected and
    // sent in reverse.
    for (short a = symbolIndex_[size_t(symbol)]; a != ROOT;) {
        short const up = tree_[size_t(a)].up;
        path.push_back(tree_[size_t(up)].right == a);
        a = up;
    }
    for (size_t i = path.size(); i-- > 0;) writer_->writeBit(bool(path[i]));
    // The update must follow the output: the reader knows the symbol only after its last bit and
    // decodes with the tree as it was before.
    updateWeight(symbolIndex_[size_t(symbol)]);
}

int Ahuff::readSymbol()
{
    short a = ROOT;
    while (tree_[size_t(a)].code < 0) a = reader_->readBit() ? tree_[size_t(a)].right : tree_[size_t(a)].left;
    // Taken before the update, which may swap another node's contents into position a.
    int const code = tree_[size_t(a)].code;
    updateWeight(a);
    return code;
}

int Ahuff::writeSymbolCost(int const& symbol) const
{
    int depth = 0;
    for (short a = symbolIndex_[size_t(symbol)]; a != ROOT; a = tree_[size_t(a)].up) ++depth;
    // A leaf at depth 3 costs 196608. The figure holds until the next update.
    return depth * 65536;
}

// Position of the highest set bit, at least 1: both 0 and 1 give 1, and 5 gives 3. A negative
// value counts as unsigned and gives 32.
int Ahuff::bitsUsed(int const& value)
{
    unsigned v = unsigned(value);
    int n = 1;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Same results as bitsUsed, found by scanning down from bit 31.
int Ahuff::bitsUsed_v2(int const& value)
{
    int n = 32;
    unsigned const v = unsigned(value);
    while (n > 1 && !(v & (1u << (n - 1)))) --n;
    return n;
}

std::string Ahuff::checkTree() const
{
    std::ostringstream s;
    // Updates move leaves among the low indexes: only the nodes that have children are checked as parents.
    for (int j = ROOT; j < range_; ++j) {
        TreeNode const& n = tree_[size_t(j)];
        if (n.left < 0) continue;
        if (tree_[size_t(n.left)].up != j) {
            s << "tree[tree[" << j << "].left].up == " << tree_[size_t(n.left)].up << ", expected " << j;
            return s.str();
        }
        if (tree_[size_t(n.right)].up != j) {
            s << "tree[tree[" << j << "].right].up == " << tree_[size_t(n.right)].up << ", expected " << j;
            return s.str();
        }
    }
    for (int k = ROOT; k < range_; ++k) {
        TreeNode const& n = tree_[size_t(k)];
        if (n.left < 0) continue;
        int32_t const a = tree_[size_t(n.left)].weight, b = tree_[size_t(n.right)].weight;
        if (n.weight != a + b) {
            s << "tree[" << k << "].weight == " << n.weight << ", expected " << a << " + " << b;
            return s.str();
        }
    }
    // The order that updateWeight relies on when it looks for equal weights at lower indexes.
    for (int n = ROOT; n <= 2 * range_ - 2; ++n)
        if (tree_[size_t(n)].weight < tree_[size_t(n + 1)].weight) {
            s << "tree[" << n << "].weight == " << tree_[size_t(n)].weight << ", tree[" << n + 1
              << ".weight == " << tree_[size_t(n + 1)].weight << ", not >=";
            return s.str();
        }
    for (int k = ROOT + 1; k <= 2 * range_ - 2; ++k) {
        TreeNode const& n = tree_[size_t(k)];
        if (n.left >= 0 && n.right - n.left != 1 && n.left - n.right != 1) {
            s << "tree[" << k << "].left == " << n.left << ", tree[" << k << "].right] == " << n.right
              << ", siblings not adjacent";
            return s.str();
        }
    }
    for (int j = ROOT + 1; j <= 2 * range_ - 1; ++j) {
        int const p = tree_[size_t(j)].up;
        if (tree_[size_t(p)].left != j && tree_[size_t(p)].right != j) {
            s << "tree[" << p << "].left != " << j << " && tree[" << p << "].right != " << j;
            return s.str();
        }
    }
    return {};
}

} // namespace eot
