#pragma once
// Frame time and game time of the running world.
namespace engine {

struct Time {
    double time = 0;              // game time in seconds (scaled), at the start of this frame
    double unscaledTime = 0;
    float frameTime = 0;          // game seconds of this frame (scaled, capped)
    float realFrameTime = 0;
    float timeScale = 1;
    float fixedStepTime = 0.02f; // physics step
    float longestFrameTime = 1.0f / 3.0f;  // longer frames are treated as this long
    double fixedTime = 0;
    unsigned long long frameCount = 0;
    int targetFrameRate = 60;
};

} // namespace engine
