// Dependency ordering: order, tie-breaks, cycles with their members, bad input, the matrix sorter.
#include "tessaron/curves/TopologicalSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

using ts::TopologicalException;
using ts::TopologicalNode;
using ts::TopologicalSorter;

using Deps = std::vector<unsigned long long>;

// Runs the sorter on input that must fail and hands back a copy of the exception, so a caller can
// check message, code and members after the catch.
TopologicalException failure(const std::vector<TopologicalNode>& nodes)
{
    try {
        TopologicalSorter::getTopologicalSortOrder(nodes);
    } catch (const TopologicalException& e) {
        return e;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a placeholder still
    // has to be returned.
    ADD_FAILURE() << "no exception";
    return TopologicalException("", 0);
}

TEST(TopologicalSorter, OrdersDependentsBeforeTheirDependencies)
{
    EXPECT_TRUE(TopologicalSorter::getTopologicalSortOrder({}).empty());
    const std::vector<TopologicalNode> abc = {{1, Deps{2}, "A"}, {2, {}, "B"}, {3, {}, "C"}};
    // The result holds positions in the input, not identifiers. Node 0 needs node 1 and so
    // precedes it; the unconnected node 2 also comes ahead of node 1, giving 0, 2, 1.
    EXPECT_EQ(TopologicalSorter::getTopologicalSortOrder(abc), (std::vector<int>{0, 2, 1}));
    const std::vector<TopologicalNode> free = {{7, {}, "x"}, {3, {}, "y"}, {5, {}, "z"}};
    // Without edges the input order stands: identifiers 7, 3, 5 are not sorted by value.
    EXPECT_EQ(TopologicalSorter::getTopologicalSortOrder(free), (std::vector<int>{0, 1, 2}));
}

TEST(TopologicalSorter, RandomAcyclicGraphsAgreeWithTheirEdges)
{
    // Each node depends only on nodes with larger identifiers, so the graph has no cycle; the
    // nodes are shuffled so that the order is not the input order.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const int n = 60;
        std::vector<TopologicalNode> nodes;
        for (int i = 0; i < n; ++i) {
            Deps d;
            for (int j = i + 1; j < n; ++j)
                if (rng() % 7 == 0) d.push_back(1000 + j);
            // Identifiers start at 1000, so one mistaken for a position would fall outside the 60
            // nodes.
            nodes.emplace_back(1000 + i, d, "");
        }
        std::shuffle(nodes.begin(), nodes.end(), rng);
        const std::vector<int> order = TopologicalSorter::getTopologicalSortOrder(nodes);
        ASSERT_EQ(order.size(), size_t(n));
        std::vector<int> pos(n);
        // Inverts the order: an order of {2, 0, 1} gives pos {1, 2, 0}, so pos tells where each
        // input node landed.
        for (int k = 0; k < n; ++k) pos[size_t(order[size_t(k)])] = k;
        EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), size_t(n));
        for (int i = 0; i < n; ++i)
            for (unsigned long long d : nodes[size_t(i)].dependencies) {
                // After the shuffle an identifier no longer reveals its position, so the node is
                // searched for. The search succeeds because each dependency is 1000 + j with j
                // below n.
                const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const TopologicalNode& x) { return x.id == d; });
                EXPECT_LT(pos[size_t(i)], pos[size_t(it - nodes.begin())]);
            }
    }
}

TEST(TopologicalSorter, CyclesAreReportedWithTheirMembers)
{
    struct Case {
        std::vector<TopologicalNode> nodes;
        int code;
        // Positions in nodes, held as a set because the cycle may be reported starting from any of
        // its members.
        std::set<int> members;
    };
    // In the second case node 0 leads into the cycle without being part of it: the code is 0, yet
    // the members are only 1 and 2.
    const Case cases[] = {
        {{{1, Deps{1}, "self"}, {2, {}, "b"}}, 0, {0}},
        {{{10, Deps{11}, "a"}, {11, Deps{12}, "b"}, {12, Deps{11}, "c"}}, 0, {1, 2}},
        {{{1, {}, "a"}, {2, Deps{3}, "b"}, {3, Deps{4}, "c"}, {4, Deps{2}, "d"}}, 1, {1, 2, 3}},
    };
    for (const Case& k : cases) {
        const TopologicalException e = failure(k.nodes);
        EXPECT_EQ(e.message, "Cyclic");
        EXPECT_EQ(e.code, k.code);
        EXPECT_EQ(std::set<int>(e.members.begin(), e.members.end()), k.members);
        // Each member depends on the next, the last on the first.
        for (size_t i = 0; i < e.members.size(); ++i) {
            const TopologicalNode& from = k.nodes[size_t(e.members[i])];
            // The modulo closes the ring; with a single member it yields the same node, which must
            // then depend on itself.
            const TopologicalNode& to = k.nodes[size_t(e.members[(i + 1) % e.members.size()])];
            EXPECT_NE(std::find(from.dependencies.begin(), from.dependencies.end(), to.id), from.dependencies.end());
        }
    }
}

TEST(TopologicalSorter, LongChainsNeitherRecurseDeeplyNorFail)
{
    const int n = 200000;
    std::vector<TopologicalNode> nodes;
    for (int i = 0; i < n; ++i) nodes.emplace_back(i, i + 1 < n ? Deps{(unsigned long long)(i + 1)} : Deps{}, "");
    // The last node was built without dependencies; pointing it at node 0 turns the whole chain
    // into one cycle of 200000 members.
    nodes.back().dependencies = {0};
    const TopologicalException e = failure(nodes);
    EXPECT_EQ(e.message, "Cyclic");
    EXPECT_EQ(e.members.size(), size_t(n));
}

TEST(TopologicalSorter, BadInput)
{
    // This input has two faults, a repeated identifier and an unknown dependency 9; the duplicate
    // must be the one reported.
    const TopologicalException dup = failure({{1, Deps{9}, "a"}, {1, {}, "b"}});
    EXPECT_EQ(dup.message, "Duplicated nodes");
    EXPECT_EQ(dup.code, -1);
    const TopologicalException missing = failure({{1, Deps{9}, "a"}, {2, {}, "b"}});
    EXPECT_EQ(missing.message, "Missing vertice");
    EXPECT_EQ(missing.code, -1);
}

TEST(TopologicalSorter, MatrixSorter)
{
    TopologicalSorter s(3);
    EXPECT_EQ(s.AddVertex(10), 0);
    s.AddVertex(11);
    s.AddVertex(12);
    s.AddEdge(0, 1);
    s.AddEdge(0, 2);
    // Edges take the indices AddVertex returns, while Sort yields the labels. Both 12 and 11 must
    // follow 10; their own order is a tie, pinned here with the later vertex first.
    EXPECT_EQ(s.Sort(), (std::vector<int>{10, 12, 11}));
    TopologicalSorter c(2);
    c.AddVertex(1);
    c.AddVertex(2);
    c.AddEdge(0, 1);
    c.AddEdge(1, 0);
    try {
        c.Sort();
        ADD_FAILURE();
    } catch (const TopologicalException& e) {
        EXPECT_EQ(e.message, "Graph has cycles");
        EXPECT_EQ(e.code, -1);
    }
}

} // namespace
