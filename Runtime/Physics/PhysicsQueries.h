#pragma once

#include <cstdint>

#include "Foundation/Threads/Benaphore.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Physics/RaycastHit.h"

namespace System
{
struct Object;
}

// The managed ZanthEngine.RaycastHit as the internal calls fill it: the same fields, the collider as its
// script object.
struct ScriptRaycastHit
{
    Vector3f m_Point;
    Vector3f m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2f m_UV;
    System::Object* m_Collider;
};

// The raycast door: single rays for the engine's modules and batched segments, which may run on worker
// threads; the shapes' own ray tests of concurrent batches take turns on a benaphore.
class PhysicsRaycast final : public IRaycast
{
public:
    static constexpr int kMaxCandidateShapes = 256;

    int BatchRaycast(const RaycastSegment3D* segments, int count, BatchRaycastResult3D* results, int32_t layerMask,
                     bool staticOnly) override;
    bool Raycast(const float origin[3], const float direction[3], float distance, int32_t layerMask,
                 RaycastResult3D& hit) override;

private:
    Benaphore m_Lock;
};

// The internal calls of the physics queries and the collider's attached body.
void RegisterPhysicsInternalCalls();
