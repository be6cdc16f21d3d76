// CCurveGraph<T>: a key-framed function of time over float, vec or vec4 (abstract; the kinds of
// curve fill Evaluate). Graph controllers and skeletal clips evaluate graphs every frame.
#pragma once

#include <cstddef>
#include <vector>

template <typename T> class CCurveGraph
{
public:
    // One key: time in seconds of controller time; a default node has a zero value.
    struct GRAPH_NODE
    {
        float time = 0.0f;
        T value{};

        bool operator<(const GRAPH_NODE& b) const { return time < b.time; }
    };

    CCurveGraph() = default;
    virtual ~CCurveGraph() = default;

    // Sorted insertion: the key goes before the first key with a strictly later time, so keys with
    // equal times stay in the order they were added. No limit, no duplicate check. A key at or after
    // the last key's time is appended at once, so loading keys in time order is linear.
    virtual void AddKey(float time, const T& value)
    {
        const GRAPH_NODE node{time, value};
        cursor = -1;
        // A time that is not a number fails the comparison and is placed by the scan below.
        if (!nodes.empty() && time >= nodes.back().time)
        {
            nodes.push_back(node);
            return;
        }
        std::size_t i = 0;
        while (i < nodes.size() && !(nodes[i].time > time))
            ++i;
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), node);
    }
    // The value at any time (also before the first and after the last key); zero without keys.
    virtual T Evaluate(float time) const = 0;

    // True when there are no nodes or the last node's time is strictly earlier than t.
    bool IsPastEnd(float t) const { return nodes.empty() || nodes.back().time < t; }
    // The last node's time in seconds, or 0 without nodes.
    float GetEndTime() const { return nodes.empty() ? 0.0f : nodes.back().time; }

    const std::vector<GRAPH_NODE>& GetNodes() const { return nodes; }
    int GetNodeCount() const { return static_cast<int>(nodes.size()); }

protected:
    // Index of the first node whose time is at or after t (t <= node time); -1 when t is later than
    // every node (or not a number). Playback moves a little at a time, so the segment found last
    // and its two neighbours are tried before the scan from the first node. Segment s holds t when
    // nodes[s].time < t <= nodes[s + 1].time; the times that are numbers ascend (AddKey keeps them
    // so, and a time that is not one fails every comparison), hence s + 1 is then the first node at
    // or after t, exactly what the scan finds.
    int FirstNodeAtOrAfter(float t) const
    {
        const int count = static_cast<int>(nodes.size());
        const int tries[3] = {cursor, cursor + 1, cursor - 1};
        for (int s : tries)
            if (s >= 0 && s + 1 < count && nodes[s].time < t && t <= nodes[s + 1].time)
            {
                cursor = s;
                return s + 1;
            }
        if (count > 0 && nodes.back().time < t)
            return -1; // later than the last time, so later than every time
        for (int i = 0; i < count; ++i)
            if (t <= nodes[i].time)
            {
                if (i > 0)
                    cursor = i - 1;
                return i;
            }
        return -1;
    }

    // The segment search of the interpolating kinds. Returns the node whose value is the result, or
    // null when t falls strictly inside segment (p, p + 1); then u in (0, 1] is the fraction of it.
    // Never called on an empty graph.
    const GRAPH_NODE* FindSegment(float t, int& p, float& u) const
    {
        const int n = FirstNodeAtOrAfter(t);
        if (n < 0)
            return &nodes.back();
        if (n == 0)
            return &nodes.front();
        p = n - 1;
        // nodes[p].time < t <= nodes[n].time, so the segment has a positive length.
        u = (t - nodes[p].time) / (nodes[n].time - nodes[p].time);
        return nullptr;
    }

    std::vector<GRAPH_NODE> nodes; // ascending times

private:
    // The segment the last search found (-1: none yet, or keys changed since). Only a hint, checked
    // before use; Evaluate writes it, so one graph is evaluated by one thread at a time.
    mutable int cursor = -1;
};
