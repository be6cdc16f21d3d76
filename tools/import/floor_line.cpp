// A least-squares slope, then the level that a tenth of the samples lie below.
#include "tools/import/floor_line.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace
{
// Of the samples, the share that may lie below the line: a few frames under the floor (a capture's
// calibration pose in its first frame, a stumble) leave the level of the rest.
constexpr double kBelowShare = 0.1;
} // namespace

FLOOR_LINE FitFloorLine(const std::vector<double>& seconds, const std::vector<double>& heights)
{
    assert(seconds.size() == heights.size() && "one height per time");
    FLOOR_LINE line;
    if (seconds.empty())
        return line;
    const double n = static_cast<double>(seconds.size());
    double meanTime = 0.0, meanHeight = 0.0;
    for (size_t i = 0; i < seconds.size(); ++i)
        meanTime += seconds[i] / n, meanHeight += heights[i] / n;
    double covariance = 0.0, variance = 0.0;
    for (size_t i = 0; i < seconds.size(); ++i)
    {
        covariance += (seconds[i] - meanTime) * (heights[i] - meanHeight);
        variance += (seconds[i] - meanTime) * (seconds[i] - meanTime);
    }
    line.slope = variance > 0.0 ? covariance / variance : 0.0;
    std::vector<double> levels;
    for (size_t i = 0; i < seconds.size(); ++i)
        levels.push_back(heights[i] - line.slope * seconds[i]);
    const auto at = levels.begin() + static_cast<std::ptrdiff_t>(kBelowShare * (n - 1.0));
    std::nth_element(levels.begin(), at, levels.end());
    line.level = *at;
    return line;
}
