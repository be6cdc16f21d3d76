// CCurvePath: an ordered list of 3-D control points parameterised by the distance travelled from
// the first (abstract; the polyline and the Catmull-Rom spline fill the measuring slots). Owned by
// the path controller that moves along it.
#pragma once

#include "math/vec.h"

#include <vector>

class CCurvePath
{
public:
    // One control point and the path length from node 0 up to it.
    struct PATH_NODE
    {
        float distance = 0.0f; // path units; 0 for node 0
        vec point;
    };

    CCurvePath() = default;
    CCurvePath(const CCurvePath&) = delete; // owned by one path controller
    CCurvePath& operator=(const CCurvePath&) = delete;

    // Path length from node `from` to node `to`; 0 when from >= to or either index is out of range.
    virtual float GetLength(unsigned from, unsigned to) const = 0;
    virtual ~CCurvePath() = default;
    // The point at the given distance from node 0. Outside the path (or with fewer than two nodes)
    // out_of_range is set and the result is node 0's point, or (0, 0, 0) without nodes.
    virtual vec GetPoint(float distance, bool& out_of_range) const = 0;
    // The direction of travel at the distance, not normalised; (0, 0, 0) and out_of_range outside.
    virtual vec GetDirection(float distance, bool& out_of_range) const = 0;
    // Yellow lines of width 5 through g_pDebugDraw; nothing while it is null.
    virtual void DebugDraw() const = 0;

    // Appends a node and recomputes every node's distance.
    void AddNode(const vec& point);
    // Inserts before position index (index == count appends) and recomputes the distances; an
    // index beyond the count is ignored. On an empty path the node is simply appended.
    void InsertNode(unsigned index, const vec& point);
    // Removes the node and recomputes the distances; an index out of range is ignored.
    void RemoveNode(unsigned index);
    // The node's point, or null when index >= count. Read-only: the distances depend on it.
    const vec* GetNodePoint(unsigned index) const;
    int GetNodeCount() const { return static_cast<int>(nodes.size()); }
    const std::vector<PATH_NODE>& GetNodes() const { return nodes; }

protected:
    // nodes[i].distance = GetLength(0, i) for every i, summed one segment at a time.
    void RecomputeDistances();
    // The first segment i (node i to i + 1) with distance(i) <= d <= distance(i + 1), or -1; u is the
    // fraction of the segment's length (0 for a segment of length 0).
    int FindSegment(float d, float& u) const;

    std::vector<PATH_NODE> nodes; // in path order
};
