// Dependency ordering: an adjacency-list graph sorted by in-degree (Kahn) with a cycle search, and a
// self-contained adjacency-matrix sorter.
#pragma once

#include "tessaron/core/TopologicalNode.h"

#include <string>
#include <utility>
#include <vector>

namespace ts {

struct TopologicalException {
    std::string message;
    int code = -1;
    // For "Cyclic": the node indices of the cycle found, each depending on the next, the last on
    // the first.
    std::vector<int> members;

    TopologicalException(const std::string& m, int c, std::vector<int> cycle = {})
        : message(m), code(c), members(std::move(cycle))
    {
    }
};

class Graph {
public:
    int vertexCount;
    std::vector<std::vector<int>> adjacency;

    explicit Graph(int count);

    void addEdge(int from, int to);
    // Whether every vertex was ordered; each vertex comes before the targets of its edges.
    bool topologicalSort(std::vector<int>& order) const;
    // The first start vertex whose depth-first search meets a cycle, or -1.
    // cycle, when given, receives the vertices of the cycle met.
    int isCyclic(std::vector<int>* cycle = nullptr) const;
    bool isCyclicUtil(int v, std::vector<bool>& visited, std::vector<bool>& onStack,
                      std::vector<int>* cycle = nullptr) const;
};

class TopologicalSorter {
public:
    int maxVertices;
    std::vector<int> labels;
    std::vector<int> matrix; // maxVertices × maxVertices, row-major
    int vertexCount = 0;
    std::vector<int> sorted;

    explicit TopologicalSorter(int max);

    // Indices of the nodes, every node before each node it depends on: handle them from the end.
    // Throws TopologicalException for duplicated identifiers, missing dependencies and cycles.
    static std::vector<int> getTopologicalSortOrder(const std::vector<TopologicalNode>& nodes);

    // Indices are the caller's to keep below maxVertices.
    int AddVertex(int label);
    void AddEdge(int from, int to);
    // Every vertex before the vertices it has edges to; throws "Graph has cycles".
    const std::vector<int>& Sort();
    int noSuccessors() const;
    void deleteVertex(int v);
    void moveRowUp(int row, int length);
    void moveColLeft(int col, int length);
};

} // namespace ts
