/*
 * Draws a material over what a camera sees by rendering the visible objects inside this
 * component's own frustum once more. Registration puts it among the render manager's camera
 * renderables at a queue taken from its material, and RenderRenderable does the drawing. There
 * ComputeMatrices turns the lens fields and the transform into three shader matrices and one for
 * culling. CheckConsistency keeps the lens fields in a range those matrices can be built from.
 */
#include "Runtime/Camera/Projector.h"

#include <cmath>
#include <cstring>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"

namespace
{
int BuiltinMatrix(const char* name)
{
    int index = -1;
    IsBuiltinMatrixParam(name, &index);
    return index;
}

// A magnitude below 1e-8 keeps its sign at 1e-8 (0 counts as positive).
float AwayFromZero(float v)
{
    // NaN fails this comparison and the next one, so it comes out as 1e-8.
    if (std::fabs(v) >= 1e-8f)
        return v;
    return v < 0.0f ? -1e-8f : 1e-8f;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The right factor acts first, so a chain ending in the world to local matrix takes world
// positions.
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f m = a;
    m *= b;
    return m;
}
} // namespace

void Projector::RegisterClass() { RegisterObjectClass<Projector>(kConcreteClass); }

void Projector::InitializeClass()
{
    // The target names must match the strings that Transfer uses.
    RegisterNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

Projector::Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Projector::~Projector()
{
    // Still set when RemoveFromManager was not called; the manager would otherwise keep a pointer
    // to a destroyed object.
    if (m_Registered)
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveCameraRenderable(this);
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 2048);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 2048);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 2048);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", 2048);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Projector)

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_Material = PPtr<Material>();
    m_IgnoreLayers = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // An orthographic projector may have negative planes or far below near; they only have to stay
    // 0.01 apart, because ComputeMatrices divides by their difference. Near 5 and far 4.995 give
    // far 4.99, keeping the order.
    if (m_Orthographic)
    {
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01f)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - 0.01f : m_NearClipPlane + 0.01f;
    }
    else
    {
        // Perspective needs a positive near plane with far beyond it. Near is settled first
        // because far is measured from it: 0 and 0 become 0.01 and 0.02.
        m_NearClipPlane = std::max(m_NearClipPlane, 0.01f);
        m_FarClipPlane = std::max(m_FarClipPlane, m_NearClipPlane + 0.01f);
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

int Projector::GetRenderQueue() const
{
    Material* material = m_Material;
    if (material == nullptr)
        return kQueueTransparentFirst;
    const int queue = material->GetActualRenderQueue();
    // Only exactly 2000 is moved to the queue a missing material gets; 2001, say, stays as it is.
    return queue == 2000 ? kQueueTransparentFirst : queue;
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    // Removing first keeps a repeated call from leaving two entries, and lets the new one take the
    // material's present queue.
    manager.RemoveCameraRenderable(this);
    manager.AddCameraRenderable(this, GetRenderQueue());
    m_Registered = true;
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
    m_Registered = false;
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        const float size = m_OrthographicSize;
        // The size is half the height: 10 with an aspect of 1.5 spans -15 to 15 by -10 to 10.
        m.SetOrtho(-size * m_AspectRatio, size * m_AspectRatio, -size, size, m_NearClipPlane, m_FarClipPlane);
    }
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

Projector::Matrices Projector::ComputeMatrices() const
{
    // Stays the identity without a transform. The object's scale is left out, so scaling it does
    // not resize the projection.
    Matrix4x4f w;
    w.SetIdentity();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformComponent())
            w = transform->GetWorldToLocalMatrixNoScale();
    const Matrix4x4f p = GetProjectionMatrix();
    // The projection looks along negative z and the transform along positive z.
    const Matrix4x4f flip = Scale(1, 1, -1);
    // x' = z: the depth goes into the first coordinate.
    Matrix4x4f r;
    r.SetIdentity();
    r.Get(0, 0) = 0.0f;
    r.Get(0, 2) = 1.0f;
    Matrices out;
    // Halving x and y and then adding 0.5 maps -1..1 to 0..1 after the divide by w: the right edge
    // goes from 1 to 0.5 to 1, the left from -1 to -0.5 to 0. The shift comes after the
    // projection, where it is multiplied by w and so survives the divide.
    out.projector = Translate(0.5f, 0.5f, 0) * p * flip * Scale(0.5f, 0.5f, 1) * w;
    const float far = m_FarClipPlane;
    // Depth as a fraction of the far distance: 25 with far 100 gives 0.25.
    out.distance = r * Scale(1.0f / far, 1.0f / far, 1.0f / far) * w;
    const float range = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // Depth from 0 at the near plane to 1 at the far one: with planes 10 and 110, a depth of 35
    // gives 0.25.
    out.clip = r * Scale(range, range, range) * Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * w;
    // Without the halving and shift, since the frustum planes are extracted from the plain clip
    // space.
    out.worldToClip = p * flip * w;
    return out;
}

void Projector::RenderRenderable(Camera& camera)
{
    Material* material = m_Material;
    RenderLoop& loop = camera.GetRenderLoop();
    GameObject* gameObject = GetGameObjectPtr();
    // These exits come before the device's matrices are touched, so they have nothing to restore.
    if (material == nullptr || loop.hasReplacementShader || loop.cullRecord == nullptr || gameObject == nullptr ||
        (camera.GetCullingMask() & (1u << gameObject->GetLayer())) == 0 || !HasGfxDevice())
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    float savedView[16], savedWorld[16];
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    const Matrices matrices = ComputeMatrices();
    Plane planes[6];
    ExtractProjectionPlanes(matrices.worldToClip, planes);

    // Function statics: the names are looked up on the first call that gets here and the indices
    // kept.
    static const int projectorID = BuiltinMatrix("_Projector");
    static const int distanceID = BuiltinMatrix("_ProjectorDistance");
    static const int clipID = BuiltinMatrix("_ProjectorClip");
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const int passCount = shader->GetPassCount(0);
    for (VisibleNode& node : loop.cullRecord->visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        // The nodes have already passed the camera's culling, so this only narrows them to the
        // projector's frustum and layers. The null test must come first, as the layer is read from
        // the renderer.
        if (renderer == nullptr || !IntersectAABBFrustum(node.worldAABB, planes) ||
            (m_IgnoreLayers & (1u << renderer->GetLayer())) != 0)
            continue;
        const TransformInfo& info = renderer->GetTransformInfo();
        const Matrix4x4f& world = info.worldMatrix;
        // The object's matrix is multiplied in, so the shader can apply these straight to object
        // space vertices. They change per object and are set before its passes are bound.
        values.SetMatrix(projectorID, (matrices.projector * world).GetPtr());
        values.SetMatrix(distanceID, (matrices.distance * world).GetPtr());
        values.SetMatrix(clipID, (matrices.clip * world).GetPtr());
        SetupObjectMatrix(world, int(info.transformType));
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelBindings* channels = material->SetPassWithShader(pass, shader, 0);
            if (channels == nullptr)
                continue;
            for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            {
                // The object's own materials are consulted only for ignoreProjector; the
                // projector's pass does the drawing. A subset with no material or no parsed shader
                // is still drawn.
                Material* own = renderer->GetMaterial(i);
                Shader* ownShader = own != nullptr ? own->GetShader() : nullptr;
                if (ownShader != nullptr && ownShader->GetParsedForm() != nullptr && ownShader->GetParsedForm()->ignoreProjector)
                    continue;
                renderer->Render(renderer->GetSubsetIndex(i), *channels);
            }
        }
    }
    // Later drawing relies on the matrices found on entry, not on those of the last object.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
