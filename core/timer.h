// CTimer: the length of one frame on the high-resolution counter, as a frame rate and a frame time.
// A value member of the application window; the demo reads the previous frame's values from it.
#pragma once

#include <cstdint>

class CTimer
{
public:
    // fps 1000 (frame time 0.001 s) until the first Stop; reads the frequency and starts counting.
    CTimer();

    // At the start of a frame.
    void Start();
    // After the frame's buffer swap: fps = 1 / (ticks since Start in seconds).
    // A frame shorter than one tick counts as one tick, so fps stays finite.
    void Stop();

    // Frames per second of the last measured frame.
    float GetFPS() const { return fps; }
    // Seconds of the last measured frame, as 1 / GetFPS (0.001 before the first measurement).
    float GetFrameTime() const { return 1.0f / fps; }

private:
    std::int64_t frequency = 1;  // ticks per second
    float secondsPerTick = 1.0f; // 1 / frequency
    std::int64_t startCount = 0; // ticks at Start
    std::int64_t endCount = 0;   // ticks at Stop
    float fps = 1000.0f;         // of the last measured frame; the frame time is derived from it
};
