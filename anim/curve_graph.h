// CCurveGraph<T>: a key-framed function of time over float, vec or vec4 (abstract; the kinds of
// curve fill Evaluate). Graph controllers and skeletal clips evaluate graphs every frame.
#pragma once

#include <algorithm>
#include <cmath>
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
    // Evaluate with a search hint kept by the caller (a controller's last segment, -1 at first):
    // the same value, found faster when the time moves a little between calls. The hint is the
    // caller's, so one graph may be evaluated by many callers (threads) at once.
    virtual T EvaluateFrom(float time, int& cursor) const
    {
        (void)cursor;
        return Evaluate(time);
    }

    // True when there are no nodes or the last node's time is strictly earlier than t.
    bool IsPastEnd(float t) const { return nodes.empty() || nodes.back().time < t; }
    // The last node's time in seconds, or 0 without nodes.
    float GetEndTime() const { return nodes.empty() ? 0.0f : nodes.back().time; }

    const std::vector<GRAPH_NODE>& GetNodes() const { return nodes; }
    int GetNodeCount() const { return static_cast<int>(nodes.size()); }

protected:
    // Adds many keys in O(n log n) whatever their order: on an empty graph the keys end up exactly
    // where AddKey one by one puts them (ascending times, equal times in the order given), except
    // that keys whose time is not a number go last, in the order given. For the kinds that place keys
    // by the sorted insertion only (linear, spherical), which make it public; the loaders use it.
    void AddKeys(std::vector<GRAPH_NODE> keys)
    {
        if (!nodes.empty())
        {
            for (const GRAPH_NODE& k : keys)
                AddKey(k.time, k.value);
            return;
        }
        const auto numbers = std::stable_partition(keys.begin(), keys.end(),
                                                   [](const GRAPH_NODE& k) { return !std::isnan(k.time); });
        std::stable_sort(keys.begin(), numbers,
                         [](const GRAPH_NODE& a, const GRAPH_NODE& b) { return a.time < b.time; });
        nodes = std::move(keys);
        KeysChanged();
    }
    // Called after AddKeys replaced the nodes (kinds that keep per-segment data rebuild it).
    virtual void KeysChanged() {}

    // Index of the first node whose time is at or after t (t <= node time); -1 when t is later than
    // every node (or not a number). Playback moves a little at a time, so the segment found last
    // (cursor, -1 for none; updated here) and its two neighbours are tried before the scan from the
    // first node. Segment s holds t when nodes[s].time < t <= nodes[s + 1].time; the times that are
    // numbers ascend (AddKey and AddKeys keep them so, and a time that is not one fails every
    // comparison), hence s + 1 is then the first node at or after t, exactly what the scan finds.
    int FirstNodeAtOrAfter(float t, int& cursor) const
    {
        const int count = static_cast<int>(nodes.size());
        // The segments hold disjoint ranges of t, so the order of the tries does not matter.
        const int c = cursor;
        if (c >= 0 && c + 1 < count && nodes[c].time < t)
        {
            if (t <= nodes[c + 1].time)
                return c + 1;
            if (c + 2 < count && nodes[c + 1].time < t && t <= nodes[c + 2].time)
            {
                cursor = c + 1;
                return c + 2;
            }
        }
        if (c >= 1 && c < count && nodes[c - 1].time < t && t <= nodes[c].time)
        {
            cursor = c - 1;
            return c;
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
        int cursor = -1;
        return FindSegmentFrom(t, cursor, p, u);
    }
    const GRAPH_NODE* FindSegmentFrom(float t, int& cursor, int& p, float& u) const
    {
        const int n = FirstNodeAtOrAfter(t, cursor);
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
};
