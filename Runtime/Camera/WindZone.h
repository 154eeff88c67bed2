#pragma once

#include <vector>

#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/Behaviour.h"

struct AABB;

// Wind for the scene: one direction for the whole world (mode 0) or a sphere blowing out of the zone's
// position, each with a strength, a turbulence and a slow pulse.
class WindZone : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum Mode
    {
        kDirectional = 0,
        kSpherical = 1,
    };
    explicit WindZone(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WindZone() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // This zone's wind (x, y, z) and turbulence (w) for a box at time t (seconds since the level loaded).
    Vector4f ComputeWindForce(const AABB& bounds, float t) const;

    int32_t m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;

private:
    bool m_Listed = false;
};

// The enabled zones, in the order they became active. Terrain trees and grass ask it for their wind;
// particle systems read the zones themselves. Main thread only.
class WindManager
{
public:
    static WindManager& GetInstance();
    const std::vector<WindZone*>& GetZones() const { return m_Zones; }
    // The summed wind of every zone for the box, at the time since the level loaded.
    Vector4f ComputeWindForce(const AABB& bounds) const;

private:
    friend class WindZone;
    std::vector<WindZone*> m_Zones;
};

// The improved gradient noise at (|x|, |y|, 0), not rescaled.
float PerlinNoise(float x, float y);
