// Node editing, the distance invariant and the segment search shared by both kinds of path.
#include "anim/curve_path.h"

void CCurvePath::AddNode(const vec& point)
{
    nodes.push_back(PATH_NODE{0.0f, point});
    RecomputeDistances();
}

void CCurvePath::InsertNode(unsigned index, const vec& point)
{
    if (nodes.empty())
    {
        nodes.push_back(PATH_NODE{0.0f, point});
        return;
    }
    if (index > nodes.size())
        return;
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(index), PATH_NODE{0.0f, point});
    RecomputeDistances();
}

void CCurvePath::RemoveNode(unsigned index)
{
    if (index >= nodes.size())
        return;
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(index));
    RecomputeDistances();
}

const vec* CCurvePath::GetNodePoint(unsigned index) const
{
    return index < nodes.size() ? &nodes[index].point : nullptr;
}

void CCurvePath::RecomputeDistances()
{
    // GetLength(0, i) sums the segments from 0 in order, so adding one segment to the previous
    // distance gives the same float as summing from the start.
    float total = 0.0f;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (i > 0)
            total += GetLength(static_cast<unsigned>(i - 1), static_cast<unsigned>(i));
        nodes[i].distance = total;
    }
}

int CCurvePath::FindSegment(float d, float& u) const
{
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
    {
        const float d0 = nodes[i].distance, d1 = nodes[i + 1].distance;
        if (d0 <= d && d <= d1)
        {
            const float length = d1 - d0;
            u = length > 0.0f ? (d - d0) / length : 0.0f;
            return static_cast<int>(i);
        }
    }
    return -1;
}
