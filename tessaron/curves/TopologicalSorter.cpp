// Dependency ordering by in-degree over an adjacency list, and by repeatedly taking a vertex
// without successors from an adjacency matrix.
#include "tessaron/curves/TopologicalSorter.h"

#include <deque>
#include <unordered_map>

namespace ts {

// Orders vertices so that the source of an edge precedes its target, in two separate ways. Graph
// counts incoming edges and needs its depth-first search only to name a cycle;
// getTopologicalSortOrder checks the identifiers, turns them into indices and drives it. The
// matrix sorter is filled through AddVertex and AddEdge, and its Sort uses the graph up: the
// result is filled from the back while deleteVertex compacts labels and matrix, leaving
// vertexCount at 0.
Graph::Graph(int count) : vertexCount(count < 0 ? 0 : count), adjacency(size_t(vertexCount)) {}

void Graph::addEdge(int from, int to)
{
    adjacency[size_t(from)].push_back(to);
}

bool Graph::topologicalSort(std::vector<int>& order) const
{
    order.clear();
    std::vector<int> inDegree(size_t(vertexCount), 0);
    // A repeated edge is counted once per occurrence and later taken off as often, so duplicates
    // balance out.
    for (const auto& targets : adjacency)
        for (int w : targets)
            ++inDegree[size_t(w)];
    std::deque<int> queue;
    for (int v = 0; v < vertexCount; ++v)
        if (inDegree[size_t(v)] == 0)
            queue.push_back(v);
    while (!queue.empty()) {
        const int v = queue.front();
        queue.pop_front();
        order.push_back(v);
        for (int w : adjacency[size_t(v)])
            if (--inDegree[size_t(w)] == 0)
                queue.push_back(w);
    }
    // Vertices on a cycle, or reachable from one, keep an in-degree above 0 and are not queued.
    // With edges 0→1, 1→2 and 2→1 only vertex 0 is ordered, and the result is false.
    return int(order.size()) == vertexCount;
}

// visited persists between the calls from isCyclic, so finished vertices are not searched again;
// onStack marks just the current path. On a hit the marks in onStack stay set, so another search
// needs fresh arrays.
bool Graph::isCyclicUtil(int start, std::vector<bool>& visited, std::vector<bool>& onStack,
                         std::vector<int>* cycle) const
{
    // Depth-first search with an explicit stack: a long dependency chain must not exhaust the
    // call stack. Each frame holds a vertex and the next of its targets to look at.
    if (visited[size_t(start)])
        return false;
    std::vector<std::pair<int, size_t>> stack;
    visited[size_t(start)] = onStack[size_t(start)] = true;
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        const std::vector<int>& targets = adjacency[size_t(top.first)];
        if (top.second == targets.size()) {
            onStack[size_t(top.first)] = false;
            stack.pop_back();
            continue;
        }
        // The position advances before emplace_back below, which may reallocate the stack and
        // leave top dangling.
        const int w = targets[top.second++];
        if (onStack[size_t(w)]) {
            if (cycle) {
                cycle->clear();
                // Walks down to the frame of w, dropping the lead-in to the cycle: for the path 0,
                // 1, 2 and an edge 2→1, k goes from 3 to 2 and the cycle is 1, 2.
                size_t k = stack.size();
                while (k > 0 && stack[k - 1].first != w)
                    --k;
                for (size_t i = k == 0 ? 0 : k - 1; i < stack.size(); ++i)
                    cycle->push_back(stack[i].first);
            }
            return true;
        }
        if (!visited[size_t(w)]) {
            visited[size_t(w)] = onStack[size_t(w)] = true;
            stack.emplace_back(w, 0);
        }
    }
    return false;
}

int Graph::isCyclic(std::vector<int>* cycle) const
{
    std::vector<bool> visited(size_t(vertexCount), false), onStack(size_t(vertexCount), false);
    for (int i = 0; i < vertexCount; ++i)
        if (isCyclicUtil(i, visited, onStack, cycle))
            return i;
    return -1;
}

std::vector<int> TopologicalSorter::getTopologicalSortOrder(const std::vector<TopologicalNode>& nodes)
{
    std::unordered_map<unsigned long long, int> index;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!index.emplace(nodes[i].id, int(i)).second)
            throw TopologicalException("Duplicated nodes", -1);
    // Must precede building the graph, because index[d] there would insert index 0 for an unknown
    // identifier.
    for (const TopologicalNode& n : nodes)
        for (unsigned long long d : n.dependencies)
            if (!index.count(d))
                throw TopologicalException("Missing vertice", -1);
    Graph g(int(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        for (unsigned long long d : nodes[i].dependencies)
            g.addEdge(int(i), index[d]);
    std::vector<int> order;
    if (g.topologicalSort(order))
        return order;
    std::vector<int> cycle;
    const int code = g.isCyclic(&cycle);
    throw TopologicalException("Cyclic", code, cycle);
}

TopologicalSorter::TopologicalSorter(int max)
    : maxVertices(max < 0 ? 0 : max), labels(size_t(maxVertices), 0),
      matrix(size_t(maxVertices) * size_t(maxVertices), 0), sorted(size_t(maxVertices), 0)
{
}

int TopologicalSorter::AddVertex(int label)
{
    labels[size_t(vertexCount)] = label;
    return vertexCount++;
}

void TopologicalSorter::AddEdge(int from, int to)
{
    matrix[size_t(from) * size_t(maxVertices) + size_t(to)] = 1;
}

int TopologicalSorter::noSuccessors() const
{
    for (int row = 0; row < vertexCount; ++row) {
        bool none = true;
        for (int col = 0; col < vertexCount && none; ++col)
            none = matrix[size_t(row) * size_t(maxVertices) + size_t(col)] < 1;
        if (none)
            return row;
    }
    return -1;
}

const std::vector<int>& TopologicalSorter::Sort()
{
    while (vertexCount > 0) {
        const int v = noSuccessors();
        if (v < 0)
            throw TopologicalException("Graph has cycles", -1);
        // A vertex without successors can go last among those left, so slots fill downwards. With
        // one edge 0→1, vertex 1 takes slot 1 and then vertex 0 takes slot 0.
        sorted[size_t(vertexCount - 1)] = labels[size_t(v)];
        deleteVertex(v);
    }
    return sorted;
}

void TopologicalSorter::deleteVertex(int v)
{
    const int n = vertexCount;
    if (v != n - 1) {
        for (int j = v; j < n - 1; ++j)
            labels[size_t(j)] = labels[size_t(j + 1)];
        // Rows move first and over the full old width n, so that the last column is still there
        // for the column shift, which then needs only the n - 1 remaining rows.
        for (int row = v; row < n - 1; ++row)
            moveRowUp(row, n);
        for (int col = v; col < n - 1; ++col)
            moveColLeft(col, n - 1);
    }
    vertexCount = n - 1;
}

void TopologicalSorter::moveRowUp(int row, int length)
{
    for (int col = 0; col < length; ++col)
        matrix[size_t(row) * size_t(maxVertices) + size_t(col)] =
            matrix[size_t(row + 1) * size_t(maxVertices) + size_t(col)];
}

void TopologicalSorter::moveColLeft(int col, int length)
{
    for (int row = 0; row < length; ++row)
        matrix[size_t(row) * size_t(maxVertices) + size_t(col)] =
            matrix[size_t(row) * size_t(maxVertices) + size_t(col + 1)];
}

} // namespace ts
