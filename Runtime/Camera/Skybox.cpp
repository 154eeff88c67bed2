/*
 * Holds the component that names a camera's own sky material and draws such a material as a cube
 * of six quads. GetCameraSkyboxComponentMaterial finds the material and RenderSkybox draws with
 * whatever material it is handed. The draw replaces the device's projection and world matrices but
 * uses the view matrix already on the device, so the camera's view must be set beforehand. A scope
 * object puts the matrices back on each way out.
 */
#include "Runtime/Camera/Skybox.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void Skybox::RegisterClass() { RegisterObjectClass<Skybox>(kConcreteClass); }

Skybox::Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Skybox::SetMaterial(Material* material) { m_CustomSkybox = material; }

Material* Skybox::GetMaterial() const { return m_CustomSkybox; }

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_CustomSkybox);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Skybox)

Material* GetCameraSkyboxComponentMaterial(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    Skybox* skybox = gameObject ? gameObject->QueryComponent<Skybox>() : nullptr;
    return skybox && skybox->GetEnabled() ? skybox->GetMaterial() : nullptr;
}

namespace
{
struct SkyVertex
{
    float x, y, z, u, v;
};

// Four vertices per face: +z, -z, +x, -x, +y, -y.
const SkyVertex kSkyboxVertices[24] = {
    {-1, 1, 1, 0, 1},   {1, 1, 1, 1, 1},    {1, -1, 1, 1, 0},   {-1, -1, 1, 0, 0},
    {1, 1, -1, 0, 1},   {-1, 1, -1, 1, 1},  {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    {1, 1, 1, 0, 1},    {1, 1, -1, 1, 1},   {1, -1, -1, 1, 0},  {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1},  {-1, 1, 1, 1, 1},   {-1, -1, 1, 1, 0},  {-1, -1, -1, 0, 0},
    {-1, 1, -1, 0, 1},  {1, 1, -1, 1, 1},   {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},
    {-1, -1, 1, 0, 1},  {1, -1, 1, 1, 1},   {1, -1, -1, 1, 0},  {-1, -1, -1, 0, 0},
};

// Restores the device's world, view and projection matrices when it goes.
class DeviceMatrixScope
{
public:
    explicit DeviceMatrixScope(GfxDevice& device) : m_Device(device)
    {
        // Copies the values, since the draw overwrites the device's matrices before the destructor
        // needs the old ones.
        std::memcpy(m_World, device.GetWorldMatrix(), sizeof(m_World));
        std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
        std::memcpy(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection));
    }
    ~DeviceMatrixScope()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }

private:
    GfxDevice& m_Device;
    float m_World[16], m_View[16], m_Projection[16];
};
} // namespace

void MakeSkyboxProjection(Matrix4x4f& projection, float nearValue)
{
    // With these terms clip z is -0.999999 * z - 1.999999 * near and w gains -z. For a perspective
    // input at z = -near that gives -near / near = -1, and at great distance the ratio tends to
    // 0.999999, just inside the far limit, so the sky is not clipped. Other elements keep what the
    // caller put there.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * nearValue;
}

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr || !HasGfxDevice())
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    // The error shader can be null as well, hence the second test before its subshader is asked
    // for.
    SubShader* subShader = shader ? shader->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return;
    const int subShaderIndex = shader->GetActiveSubShaderIndex();

    GfxDevice& device = GetGfxDevice();
    DeviceMatrixScope scope(device);

    const float nearValue = 0.01f * camera.GetNear();
    const float farValue = camera.GetFar();
    Matrix4x4f world;
    // The cube's corners are at plus and minus 1, so this scale is the distance to each face: a
    // far plane of 1000 puts the faces 10000 away. Writing the camera position into the last
    // column keeps the cube centred on the camera as it moves.
    world.SetScale(Vector3f(10.0f * farValue, 10.0f * farValue, 10.0f * farValue));
    const Vector3f position = camera.GetPosition();
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;

    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetSkyboxProjectionMatrix(nearValue);
    // Must follow both branches: it overwrites only three elements, so the x and y scale comes
    // from the camera's matrix, or is 1 for an orthographic camera.
    MakeSkyboxProjection(projection, nearValue);

    device.SetProjectionMatrix(projection.GetPtr());
    device.SetWorldMatrix(world.GetPtr());

    const int passCount = subShader->GetPassCount();
    if (passCount == 6)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        for (int face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            if (!vbo.GetChunk(mask, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
                continue;
            // The chunk's layout has to match SkyVertex, position then one texture coordinate, or
            // 20 bytes per vertex. Face 2, for example, copies vertices 8 to 11.
            std::memcpy(vertices, &kSkyboxVertices[face * 4], 4 * sizeof(SkyVertex));
            vbo.ReleaseChunk(4, 0);
            // A pass that cannot be set leaves its face undrawn; the chunk has already been
            // released by then.
            const ChannelBindings* channels = material->SetPassWithShader(face, shader, subShaderIndex);
            if (channels)
                vbo.DrawChunk(*channels);
        }
        return;
    }
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (material->SetPassWithShader(pass, shader, subShaderIndex) == nullptr)
            continue;
        device.ImmediateBegin(kPrimitiveQuads);
        for (const SkyVertex& v : kSkyboxVertices)
        {
            // The corner position serves as a direction for the lookup, so u and v of the table go
            // unused on this path.
            device.ImmediateTexCoordAll(v.x, v.y, v.z);
            device.ImmediateVertex(v.x, v.y, v.z);
        }
        device.ImmediateEnd();
    }
}
