#pragma once

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;

// Casts its material once more over every visible renderer inside its frustum, like a slide projector:
// the frustum follows its transform, near and far planes and a field of view (or orthographic size).
class Projector : public Behaviour, public CameraRenderable
{
    ZANTH_DECLARE_OBJECT_CLASS(Projector, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Projector(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Projector() override;
    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void RenderRenderable(Camera& camera) override;

    struct Matrices
    {
        Matrix4x4f projector, distance, clip, worldToClip;
    };
    Matrix4x4f GetProjectionMatrix() const;
    // The matrices that map world space into the projector's texture, distance and clip spaces.
    Matrices ComputeMatrices() const;
    // The render queue it registers at: 2501 without a material or for one in queue 2000.
    int GetRenderQueue() const;

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    PPtr<Material> m_Material;
    uint32_t m_IgnoreLayers = 0;

private:
    bool m_Registered = false;
};
