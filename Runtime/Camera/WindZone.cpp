/*
 * Computes the wind that acts on a box, and a 2D gradient noise. Each zone enters itself into the
 * single WindManager's list when it is added and leaves it when removed or destroyed. A query to
 * the manager reads the level time once, asks each listed zone for its force and adds the results.
 * The list holds plain pointers, so it stays valid only as long as m_Listed matches a zone's real
 * presence in it. PerlinNoise stands apart and uses none of this state.
 */
#include "Runtime/Camera/WindZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void WindZone::RegisterClass() { RegisterObjectClass<WindZone>(kConcreteClass); }

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// The manager does not own its zones, so a zone that dies while listed has to take its pointer out
// first.
WindZone::~WindZone() { RemoveFromManager(); }

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    // m_Listed is left out because it describes the running scene and not the zone's settings.
    Super::Transfer(transfer);
    TRANSFER(m_Mode);
    TRANSFER(m_Radius);
    TRANSFER(m_WindMain);
    TRANSFER(m_WindTurbulence);
    TRANSFER(m_WindPulseMagnitude);
    TRANSFER(m_WindPulseFrequency);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(WindZone)

void WindZone::AddToManager()
{
    // A second call must not add a second entry, or the zone's wind would be counted twice.
    if (m_Listed)
        return;
    WindManager::GetInstance().m_Zones.push_back(this);
    m_Listed = true;
}

void WindZone::RemoveFromManager()
{
    if (!m_Listed)
        return;
    std::vector<WindZone*>& zones = WindManager::GetInstance().m_Zones;
    // The find always succeeds here, since m_Listed is true only while the zone is in the list;
    // erasing end() would be undefined. Erasing keeps the order of the other zones.
    zones.erase(std::find(zones.begin(), zones.end(), this));
    m_Listed = false;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float t) const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformComponent() : nullptr;
    if (transform == nullptr)
        return Vector4f(0, 0, 0, 0);
    const Vector3f& c = bounds.m_Center;
    // The position shifts the phase, so boxes in different places pulse at different moments. At
    // the default frequency of 0.01 the fastest cosine takes 200 seconds for one cycle.
    const float theta = t * 3.1415927f * m_WindPulseFrequency + 0.1f * c.x + 0.1f * c.z;
    // Three cosines of different speed are averaged, which keeps the pulse within 1 plus or minus
    // the magnitude: with 0.5 it stays between about 0.5 and 1.5.
    const float pulse =
        1.0f + m_WindPulseMagnitude * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f;
    float falloff = 1.0f;
    Vector3f d;
    if (m_Mode == kDirectional)
        d = transform->TransformDirection(Vector3f(0, 0, 1));
    else
    {
        const Vector3f position = transform->GetPosition();
        const float r2 = m_Radius * m_Radius;
        // Falls with the squared distance: with radius 20 and a box 10 away it is 1 - 100 / 400 =
        // 0.75, and at 20 it reaches 0. A zero radius gives 0 instead of dividing by zero.
        falloff = r2 > 0.0f ? 1.0f - CalculateSqrDistance(position, bounds) / r2 : 0.0f;
        // Written as a negated comparison so that a NaN also ends here.
        if (!(falloff > 0.0f))
            return Vector4f(0, 0, 0, 0);
        // Blows from the zone towards a point above the middle of the box.
        d = c + Vector3f(0, 0.5f * bounds.m_Extent.y, 0) - position;
    }
    const float length = Magnitude(d);
    // A zero-length direction gives no force, but the turbulence in w is still returned.
    d = length > 0.0f ? d / length : Vector3f(0, 0, 0);
    const float k = pulse * falloff;
    return Vector4f(d.x * m_WindMain * k, d.y * m_WindMain * k, d.z * m_WindMain * k, m_WindTurbulence * k);
}

WindManager& WindManager::GetInstance()
{
    static WindManager manager;
    return manager;
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the pulse is taken at time 0.
    const float t = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    Vector4f sum(0, 0, 0, 0);
    for (const WindZone* zone : m_Zones)
        sum = sum + zone->ComputeWindForce(bounds, t);
    return sum;
}

namespace
{
// The reference permutation of the improved noise, twice in a row.
const int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps the index, so sums such as A + 1, which can reach 511, stay inside the 256
// entries.
int P(int i) { return kPermutation[i & 255]; }

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope and curvature at both ends, so neighbouring
// noise cells join smoothly.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float t, float a, float b) { return a + t * (b - a); }

// Dot product of the offset with one of the gradient directions picked by the low four bits, with
// z taken as 0. A hash of 5 gives -x, and 12 gives y + x.
float Grad(int hash, float x, float y)
{
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : ((h == 12 || h == 14) ? x : 0.0f);
    return ((h & 1) != 0 ? -u : u) + ((h & 2) != 0 ? -v : v);
}
} // namespace

float PerlinNoise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // Turns away NaN, infinity and values too large for the int conversion below.
    if (!(x < 1e9f) || !(y < 1e9f))
        return 0.0f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    // The cell index repeats every 256 units, while the rest becomes the position inside the cell:
    // 258.25 gives cell 2 and 0.25.
    const int X = int(fx0) & 255, Y = int(fy0) & 255;
    x = std::min(x - fx0, 1.0f);
    y = std::min(y - fy0, 1.0f);
    const float u = Fade(x), v = Fade(y);
    const int A = P(X) + Y, B = P(X + 1) + Y;
    // Blends the four corners of the cell, first along x and then along y. At whole coordinates
    // the only corner with weight has a zero offset, so the result is 0.
    return Lerp(v, Lerp(u, Grad(P(P(A)), x, y), Grad(P(P(B)), x - 1.0f, y)),
                Lerp(u, Grad(P(P(A + 1)), x, y - 1.0f), Grad(P(P(B + 1)), x - 1.0f, y - 1.0f)));
}
