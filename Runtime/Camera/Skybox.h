#pragma once

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class Camera;
class Material;
class Matrix4x4f;

// A camera's own sky, in place of the render settings' one while it is enabled and has a material.
class Skybox : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Skybox(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    // The sky is drawn by the camera that asks for it; no manager list holds it.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    PPtr<Material> m_CustomSkybox;
};

// The material of the camera's enabled Skybox component; null when it has none (the render settings'
// sky applies then).
Material* GetCameraSkyboxComponentMaterial(Camera& camera);

// Draws a cube around the camera far beyond its far plane, with a projection whose far plane is pushed
// out almost to infinity; a six-pass shader draws face i with pass i, any other shader draws every pass
// over the whole cube with the cube position as the texture coordinate. Nothing for a null material.
void RenderSkybox(Material* material, Camera& camera);

// The projection the sky draws with: far plane at infinity, near at nearValue.
void MakeSkyboxProjection(Matrix4x4f& projection, float nearValue);
