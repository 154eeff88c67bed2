/*
 * Draws tree prototypes, as seen from the viewing camera's angle, into side by side strips of one
 * texture. The constructor lays out the strips and creates two textures and a hidden camera;
 * Update then decides per call whether the picture is out of date and runs Render, which calls
 * RenderPrototype for each strip. Texture A, without mipmaps, serves while the view turns, and
 * texture B, with mipmaps, once it has been still for a while. m_LastPitch and m_LastYaw hold the
 * angles of the last rendering, not of the last call.
 */
#include "Runtime/Terrain/TreeImposter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr float kStillAngle = 0.0017453292f; // 0.1 degree
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

RenderTexture* CreateImposterTexture(int width, int height, bool mipMaps)
{
    auto* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(1);
    texture->SetMipMap(mipMaps);
    texture->SetMipBias(-1);
    texture->SetSRGBReadWrite(false);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

// The angle difference wrapped into (-pi, pi].
float WrappedDifference(float now, float last)
{
    float d = now - last;
    // Subtracting whole turns handles the jump at a full circle: from 6.2 to 0.1 the raw
    // difference is -6.1, which becomes about 0.18.
    d -= std::floor(d / kTwoPi) * kTwoPi;
    if (d > kPi)
        d -= kTwoPi;
    return d;
}

// Passes drawn on the forward path: the unlit, base and vertex-lit ones, not the shadow, additive or
// deferred passes.
bool PassUsableOnForwardPath(const Pass& pass)
{
    switch (pass.GetLightMode())
    {
    case kLightModeAlways:
    case kLightModeVertex:
    case kLightModeForwardBase:
        return true;
    default:
        return false;
    }
}

// Makes the camera current and binds its render target. Null is allowed and leaves no current
// camera, which is how Render restores a state that had none.
void MakeCurrent(Camera* camera)
{
    GetRenderManager().SetCurrentCamera(camera);
    if (camera != nullptr)
        camera->SetupRender(kRenderFlagSetRenderTarget);
}
} // namespace

// The device test comes first, so the texture capabilities are read only once a device exists.
bool TreeImpostersSupported() { return HasGfxDevice() && GetTextureCaps().hasRenderToTexture; }

// Adds up the strips, each at most as wide as it is high plus one texel, and picks the nearer
// power of two within 1 to kMaxTextureWidth. A sum of 300 lies 44 from 256 and 212 from 512 and
// gives 256; 384 is a tie and goes up to 512. An empty list gives 1.
int TreeImposter::CalculateTextureWidth(const std::vector<float>& aspectRatios)
{
    float sum = 0;
    for (float q : aspectRatios)
        sum += float(kTextureHeight) * std::min(q, 1.0f) + 1;
    const int e = int(sum + 0.5f);
    int p = 1;
    // The bound on p keeps the shift from overflowing an int.
    while (p < e && p < (1 << 30))
        p <<= 1;
    const int width = e - p / 2 < p - e ? p / 2 : p;
    return std::min(std::max(width, 1), kMaxTextureWidth);
}

// The infinite angles mark that nothing has been rendered yet. When imposters are unsupported or
// there is no database, the constructor returns before creating textures or camera, and Update
// then does nothing.
TreeImposter::TreeImposter(TreeDatabase* database)
    : m_Database(database), m_LastPitch(std::numeric_limits<float>::infinity()),
      m_LastYaw(std::numeric_limits<float>::infinity())
{
    m_CameraToWorld.SetIdentity();
    if (!TreeImpostersSupported() || database == nullptr)
        return;
    m_Enabled = true;
    const std::vector<TreeDatabase::Prototype>& prototypes = database->GetPrototypes();
    m_Areas.resize(prototypes.size());
    std::vector<float> ratios;
    for (const TreeDatabase::Prototype& prototype : prototypes)
        ratios.push_back(prototype.treeAspectRatio);
    const int width = CalculateTextureWidth(ratios);
    float sum = 0;
    for (float q : ratios)
        sum += float(kTextureHeight) * std::min(q, 1.0f) + 1;
    float offset = 0;
    const float texel = 1.0f / float(width);
    for (size_t i = 0; i < ratios.size(); ++i)
    {
        // Strips are fractions of the width, so they fit whatever power of two was chosen. A
        // prototype that failed to load still gets one, which keeps m_Areas parallel to the
        // database's prototypes.
        const float strip = float(kTextureHeight) * std::min(ratios[i], 1.0f) / sum;
        // One texel is left free on each side so that filtering does not mix neighbouring trees.
        m_Areas[i] = Rectf(offset + texel, 0, strip - 2 * texel, 1);
        offset += strip;
    }
    m_TextureA = CreateImposterTexture(width, kTextureHeight, false);
    m_TextureB = CreateImposterTexture(width, kTextureHeight, true);
    GameObject& gameObject = CreateGameObjectWithHideFlags("Imposter Camera", 1, kHideAndDontSave, "Camera", nullptr);
    m_Camera = static_cast<Camera*>(gameObject.FindComponentDerivedFrom(ClassID(Camera)));
    m_Camera->SetTargetBuffers(m_TextureB);
    m_Camera->SetClearFlags(Camera::kSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0));
    m_Camera->SetOrthographic(true);
    // With an empty mask the camera draws no scene objects, and being disabled it does not render
    // by itself; RenderPrototype draws the meshes explicitly.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

TreeImposter::~TreeImposter()
{
    // The camera goes before the textures, since one of them is still its target.
    if (m_Camera != nullptr)
        DestroyObjectImmediate(&m_Camera->GetGameObject());
    for (RenderTexture* texture : {m_TextureA, m_TextureB})
        if (texture != nullptr)
            Object::DestroyObject(texture);
}

// Changes the flag and the camera's target together, so the texture reported as in use is the one
// Render draws into.
void TreeImposter::UseTexture(bool textureB)
{
    m_TextureBInUse = textureB;
    m_Camera->SetTargetBuffers(textureB ? m_TextureB : m_TextureA);
}

// Returns true only if the texture in use changed; a new rendering into the same texture returns
// false. A caller that has bound the texture must bind the other one after true.
bool TreeImposter::Update(Camera& viewingCamera)
{
    if (!m_Enabled)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    bool switched = false;
    const Transform* transform = viewingCamera.GetGameObject().GetTransformComponent();
    const Vector3f euler = transform ? QuaternionToEuler(transform->GetRotation()) : Vector3f::zero;
    const float pitch = euler.x, yaw = euler.y;
    // The view has been still long enough, so the picture is rendered once more into the mipmapped
    // texture. Later still calls end in the branch below because texture B is then in use.
    if (m_StillFrames >= kStillFramesBeforeMips && !m_TextureBInUse)
    {
        UseTexture(true);
        switched = true;
    }
    else if (GetTextureInUse()->IsCreated())
    {
        // Compared with the last rendered angles, so slow turns add up: at 0.04 degrees a call,
        // the third call reaches 0.12 and renders. The finite test makes the first comparison
        // fail.
        const bool still = std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) &&
                           std::fabs(WrappedDifference(pitch, m_LastPitch)) < kStillAngle &&
                           std::fabs(WrappedDifference(yaw, m_LastYaw)) < kStillAngle;
        if (still)
        {
            ++m_StillFrames;
            return false;
        }
        m_StillFrames = 0;
        if (m_TextureBInUse)
        {
            UseTexture(false);
            switched = true;
        }
    }
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    Render();
    return switched;
}

void TreeImposter::Render()
{
    Transform& transform = m_Camera->GetGameObject().GetTransform();
    // The stored angles are radians and the transform takes degrees. Roll is dropped, so the trees
    // stand upright in the texture however the viewer tilts.
    transform.SetLocalEulerAngles(Vector3f(m_LastPitch * 57.295776f, m_LastYaw * 57.295776f, 0));
    // Read after the rotation is set. RenderPrototype moves the camera for each tree but never
    // turns it, so this rotation holds for all strips.
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();
    Camera* previous = GetRenderManager().GetCurrentCameraPtr();
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(Camera::kSolidColor);
    // The whole texture is cleared once here, with the full viewport; the strips are then drawn
    // without clearing, which would wipe those already finished.
    MakeCurrent(m_Camera);
    m_Camera->Clear();
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    for (size_t i = 0; i < m_Areas.size() && i < m_Database->GetPrototypes().size(); ++i)
        RenderPrototype(m_Areas[i], int(i));
    // The caller may be in the middle of rendering with another camera, so that camera and its
    // target are put back.
    MakeCurrent(previous);
}

void TreeImposter::RenderPrototype(const Rectf& area, int prototypeIndex)
{
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(prototypeIndex)];
    Mesh* mesh = prototype.mesh;
    if (prototype.imposterMaterials.empty() || mesh == nullptr)
        return;
    const float h = prototype.treeHeight, v = prototype.treeVisibleHeight, w = prototype.treeWidth;
    Transform& transform = m_Camera->GetGameObject().GetTransform();
    const Vector3f back = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, -2 * (h + w)));
    // v - h / 2 is the height of the mesh's centre. The camera aims there and backs off by twice
    // height plus width, which keeps the tree in front of it at any angle.
    transform.SetPosition(Vector3f(0, v - h / 2, 0) + back);
    m_Camera->SetClearFlags(Camera::kDontClear);
    m_Camera->SetNormalizedViewportRect(area);
    m_Camera->SetAspect(std::min(prototype.treeAspectRatio, 1.0f));
    // The aspect is capped like the strip's width, so the larger measure sets the view size. A
    // tree 10 high and 6 wide gets aspect 0.6 and half height 5, covering 6 by 10; one 4 high and
    // 8 wide gets aspect 1 and covers 8 by 8.
    m_Camera->SetOrthographicSize(std::max(h, w) * 0.5f);
    m_Camera->SetupRender(kRenderFlagSetRenderTarget);
    const float position[3] = {0, 0, 0};
    const float rotation[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        Material* material = prototype.imposterMaterials[i];
        Shader* shader = material ? material->GetShader() : nullptr;
        SubShader* subShader = shader ? shader->GetActiveSubShader() : nullptr;
        if (subShader == nullptr)
            continue;
        for (int j = 0; j < subShader->GetPassCount(); ++j)
        {
            if (!PassUsableOnForwardPath(*subShader->GetPass(j)))
                continue;
            // A null result means the pass could not be set, and its draw is skipped.
            if (const ChannelBindings* channels = material->SetPass(j, shader->GetActiveSubShaderIndex()))
                DrawMeshWithPositionRotation(*channels, *mesh, position, rotation, int(i));
        }
    }
}

// Turns the camera's pitch in radians into two weights that grow as the view tilts up or down. The
// first is one minus the cosine: 60 degrees gives 0.5. The second stays at 0.1 until shortly past
// 40 degrees and rises smoothly to 1 at 90; 65 degrees gives 0.5.
void TreeImposter::BillboardFactors(float pitch, float& factor1, float& factor2)
{
    float a = pitch * 0.5f / kPi * 360.0f;
    // Euler angles may report looking up as nearly a full turn: 350 degrees becomes -10.
    if (a > 90)
        a -= 360;
    factor1 = 1 - std::cos(a * kPi / 180.0f);
    float s = 0;
    if (std::fabs(a) >= 40)
    {
        const float v = std::clamp((std::fabs(a) - 40) / 50, 0.0f, 1.0f);
        s = 3 * v * v - 2 * v * v * v;
    }
    factor2 = std::max(s, 0.1f);
}
