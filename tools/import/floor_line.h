// The floor a clip's feet stand on, as the retargeting reads it off the source: a straight line over
// the clip's time, since a capture's floor slopes or drifts (the feet of the samples' CMU walk climb
// about 8 units over its 2.9 seconds). Used by the retargeting to stand the target's feet on its own
// level floor.
#pragma once

#include <vector>

struct FLOOR_LINE
{
    double level = 0.0; // model units at 0 seconds
    double slope = 0.0; // model units per second

    double At(double seconds) const { return level + slope * seconds; }
};

// The line under the heights (model units) of the foot that stands lowest at each of the seconds:
// its slope the least-squares one; its level, once the slope is taken out, the height that a tenth of
// the samples lie below, so that the feet rise over it when they leave the floor and a few frames
// below it (a calibration pose, a stumble) do not lift it. Flat for samples all at one time; level 0
// for none. seconds and heights have one entry per sample.
FLOOR_LINE FitFloorLine(const std::vector<double>& seconds, const std::vector<double>& heights);
