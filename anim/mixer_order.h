// The order of a bone's mixer inputs (CBoneMixerSet's rotation and position inputs alike) and the
// permutation that puts the input arrays in it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Inputs [first, first + count) in mixer order: the plain ones before the additive ones, each by
// descending priority, equal priorities in registration order: by sequence (each input's place in
// the order of registration) where given, else in their present order (right while every input
// is plain and a new one comes last).
template <typename IS_ADDITIVE>
inline std::vector<uint32_t> MixerOrder(uint32_t first, uint32_t count,
                                        const std::vector<signed char>& priorities,
                                        const std::vector<uint32_t>* sequence, IS_ADDITIVE is_additive)
{
    std::vector<uint32_t> order(count);
    for (uint32_t n = 0; n < count; ++n)
        order[n] = first + n;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              {
                  if (is_additive(a) != is_additive(b))
                      return is_additive(b);
                  if (priorities[a] != priorities[b])
                      return priorities[a] > priorities[b];
                  return sequence ? (*sequence)[a] < (*sequence)[b] : a < b;
              });
    return order;
}

// array's entries [first, first + order.size()) put in that order.
template <typename T> void Permute(std::vector<T>& array, const std::vector<uint32_t>& order, size_t first)
{
    std::vector<T> sorted;
    for (uint32_t k : order)
        sorted.push_back(array[k]);
    std::copy(sorted.begin(), sorted.end(), array.begin() + static_cast<std::ptrdiff_t>(first));
}
