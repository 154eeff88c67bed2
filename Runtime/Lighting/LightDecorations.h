#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// Where lights put their halos and lens flares: the cameras draw both and install this; by default a
// light gets no handle and nothing is drawn.
class ILightDecorations
{
public:
    virtual ~ILightDecorations() = default;
    // A new halo's handle in the scene's halo manager; 0: none.
    virtual int AddHalo() { return 0; }
    virtual void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layers)
    {
        (void)handle, (void)position, (void)color, (void)size, (void)layers;
    }
    virtual void DeleteHalo(int handle) { (void)handle; }
    // Whether the instance id names a flare asset.
    virtual bool IsFlare(int32_t flareInstanceID) { return (void)flareInstanceID, false; }
    // A new flare entry's index; -1: none.
    virtual int AddFlare() { return -1; }
    // position is the world forward direction of a directional source.
    virtual void UpdateFlare(int index, int32_t flareInstanceID, const Vector3f& position, bool directional,
                             float brightness, const ColorRGBAf& color, float fadeSpeed, uint32_t layers,
                             uint32_t ignoreLayers)
    {
        (void)index, (void)flareInstanceID, (void)position, (void)directional, (void)brightness, (void)color;
        (void)fadeSpeed, (void)layers, (void)ignoreLayers;
    }
    virtual void DeleteFlare(int index) { (void)index; }
};

ILightDecorations& GetILightDecorations();
void SetILightDecorations(ILightDecorations* decorations); // null: the default
