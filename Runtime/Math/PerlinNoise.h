#pragma once

// Improved gradient noise over the plane (the third coordinate 0), at the absolute values of the
// coordinates; results lie roughly in [-0.69, 0.79].
class PerlinNoise
{
public:
    static float Noise(float x, float y);
    // The 256-entry permutation the gradients are hashed with.
    static const unsigned char* Permutation();
};
