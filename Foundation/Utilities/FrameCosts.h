#pragma once

#include <cstdint>

// The work that comes in bursts and makes a frame long: level loads, collections of the script heap,
// shader program builds, texture uploads, the Awake of loaded objects, canvas layout. Each site adds
// its count and time; a measuring program reads the totals after each frame to say where a long
// frame went. Any thread may add (relaxed atomics: a few per frame, never in a tight loop).
enum class FrameCost : int
{
    kLevelLoad,        // a load the frame waited for, integration and Awake included
    kAwakeFromLoad,    // the Awake of a loaded level's objects (inside kLevelLoad)
    kScriptCollection, // a collection of the script heap, wherever it ran
    kProgramBuild,     // a shader program compiled and linked by the device
    kTextureUpload,    // a texture's pixels handed to the device
    kCanvasLayout,     // the canvases' layout and graphic rebuilds before they render
    kCount
};

struct FrameCostTotal
{
    uint64_t count = 0;
    uint64_t nanoseconds = 0;
};

void AddFrameCost(FrameCost cost, uint64_t nanoseconds);
FrameCostTotal GetFrameCost(FrameCost cost);
// The cost's short name ("load", "awake", "collect", "programs", "textures", "layout").
const char* GetFrameCostName(FrameCost cost);

// Adds the time of the block to the cost.
class FrameCostScope
{
public:
    explicit FrameCostScope(FrameCost cost);
    ~FrameCostScope();
    FrameCostScope(const FrameCostScope&) = delete;
    FrameCostScope& operator=(const FrameCostScope&) = delete;

private:
    FrameCost m_Cost;
    uint64_t m_Start;
};
