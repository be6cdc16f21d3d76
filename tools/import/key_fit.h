// Keys of one track from a function of time: the source's own key times, and between two of them
// more keys only where interpolating the two (as the runtime does: slerp or lerp) strays from the
// function. Used by the clip builder; knows nothing of bones or files.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// A key found by FitKeys: time in seconds and the function's value there.
template <typename T> using FIT_KEY = std::pair<double, T>;

struct KEY_FIT_LIMITS
{
    double tolerance = 0.0; // largest gap allowed between the interpolated keys and the function
    double min_span = 1.0;  // seconds: a segment this short is not split again
};

// at(t) the value at t seconds, mix(a, b, u) the runtime's interpolation for u in [0, 1], gap(a, b)
// how far apart two values are (in the tolerance's units). times ascend. Every time becomes a key;
// a segment whose interpolation strays by more than the tolerance at a quarter, half or three
// quarters of its length is split in the middle, until it is shorter than min_span. A function that
// is linear between the given times (a source keyed linearly) keeps exactly its times.
template <typename T, typename AT, typename MIX, typename GAP>
std::vector<FIT_KEY<T>> FitKeys(const std::vector<double>& times, AT at, MIX mix, GAP gap,
                                const KEY_FIT_LIMITS& limits)
{
    std::vector<FIT_KEY<T>> keys;
    if (times.empty())
        return keys;
    keys.emplace_back(times.front(), at(times.front()));
    // Pending segment ends, the nearest last: depth-first, so the keys come out in time order.
    std::vector<FIT_KEY<T>> ends;
    for (size_t i = times.size(); i-- > 1;)
        ends.emplace_back(times[i], at(times[i]));
    while (!ends.empty())
    {
        const FIT_KEY<T> from = keys.back();
        const FIT_KEY<T> to = ends.back();
        const double span = to.first - from.first;
        bool strays = false;
        for (double u : {0.25, 0.5, 0.75})
            strays = strays || (span >= limits.min_span && gap(mix(from.second, to.second, u),
                                                               at(from.first + u * span)) > limits.tolerance);
        if (strays)
        {
            const double middle = from.first + 0.5 * span;
            ends.emplace_back(middle, at(middle));
            continue;
        }
        keys.push_back(to);
        ends.pop_back();
    }
    return keys;
}
