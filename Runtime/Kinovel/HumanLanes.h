#pragma once

// A human's frames for the four-lane muscle and twist passes, worked out once per avatar instead of
// every frame: the lanes' axes loaded and transposed, the nodes and muscles each lane reads.

#include <cstdint>

#include "Runtime/Kinovel/AxesLanes.h"

namespace kinovel
{
struct Human;

// Four of the bones 1-23 that the human has, in bone order.
struct HumanMuscleLanes
{
    lanes::AxesLanes frames;
    int32_t node[4];      // -1 past the last bone
    int32_t muscle[4][3]; // the muscles about X, Y and Z, -1 where the axis has none
    bool lane[4];         // false: no bone, or one the one-bone path turns (no axes, conversion type 3)
    bool full;            // every lane in use: the rotations go straight to the nodes
    // Axis by axis (X, Y, Z), each lane's muscle; past the last muscle, a zero, where it has none or is off.
    int32_t gather[3][4];
};

// One twist step of each of the four limbs.
struct HumanTwistLanes
{
    lanes::AxesLanes frames;
    lanes::Vec4 boneAxis; // each lane's bone axis, its post rotation of +X
    alignas(16) float factor[4];
    int32_t bone[4], child[4]; // human bones
    int32_t a[4], b[4];        // their nodes where the lane is in use
    bool lane[4];
    bool full; // every lane in use: the rotations come from and go straight to the nodes
};

struct alignas(16) HumanLanes
{
    const Human* human = nullptr;
    HumanMuscleLanes muscles[6];
    uint32_t muscleGroups = 0;
    // Lower limbs, then upper; side by side only while the limbs share no node.
    HumanTwistLanes twist[2];
    bool twistInLanes = false;
};

void BuildHumanLanes(const Human& human, HumanLanes& out);
// The kept lanes when they are the human's, else local ones worked out for it.
const HumanLanes& HumanLanesOf(const Human& human, const HumanLanes* kept, HumanLanes& local);
} // namespace kinovel
