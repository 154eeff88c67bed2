/*
 * Draws objects again with a replacement shader, choosing for each material slot the subshader
 * whose tag value matches that of the slot's own shader. Both scene functions gather slots into a
 * temporary item list, then sort it and draw it pass by pass without batching; one works out
 * distances from visible nodes, the other takes them from a render object list. The depth-texture
 * function at the end builds on the second. Items keep pointers to their nodes, so the nodes must
 * stay in place until the draw is done.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// An absent or empty tag gives 0; callers pass noTag along with it, so this 0 is not looked up as
// a tag.
int TagID(const char* tag) { return tag != nullptr && tag[0] != '\0' ? GetShaderTagID(tag) : 0; }

bool HasTag(const char* tag) { return tag != nullptr && tag[0] != '\0'; }

void DrawItems(ReplacementRenderItems& items)
{
    std::sort(items.begin(), items.end(), ReplacementItemSorter());
    GfxDevice& device = GetGfxDevice();
    // Without a current camera the device keeps the view matrix it already had.
    if (Camera* camera = GetRenderManager().GetCurrentCameraPtr())
        device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    for (const ReplacementRenderItem& item : items)
    {
        BaseRenderer* renderer = item.node->renderer;
        device.SetInverseScale(1.0f);
        const int passCount = item.shader->GetPassCount(item.subShaderIndex);
        for (int pass = 0; pass < passCount; ++pass)
        {
            // The renderer's own properties go in before the pass is applied, so they are in place
            // when SetPassWithShader runs. When that returns null, only this pass is left out and
            // the next one is still tried.
            renderer->ApplyCustomPropertiesToMaterial(*item.material, *item.shader, pass);
            if (const ChannelBindings* channels = item.material->SetPassWithShader(pass, item.shader, item.subShaderIndex))
            {
                SetupObjectMatrix(item.node->worldMatrix, int(item.node->transformType));
                renderer->Render(renderer->GetSubsetIndex(item.materialIndex), *channels);
            }
        }
    }
}

float ViewDepth(const Matrix4x4f& view, const VisibleNode& node)
{
    // Measured at the centre of the box, so a large object is placed by its middle and not by its
    // nearest point.
    return view.MultiplyPoint3(node.worldAABB.m_Center).z;
}
} // namespace

void AddReplacementRenderItem(ReplacementRenderItems& items, Material* material, Shader* replacement, bool noTag,
                              int tagID, const VisibleNode& node, int materialIndex, uint32_t sortingKey,
                              uint16_t renderQueueTag, float sortDistance)
{
    // A slot without a material still takes part through the default material, whose shader then
    // supplies the tag value.
    if (material == nullptr)
        material = Material::GetDefaultMaterial();
    if (material == nullptr || replacement == nullptr)
        return;
    int subShader = 0;
    if (!noTag)
    {
        Shader* shader = material->GetShader();
        ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
        // A shader without a parsed form counts as lacking the tag, so its slot is dropped.
        const int value = parsed ? parsed->GetTag(tagID, false) : -1;
        if (value < 0)
            return;
        subShader = replacement->GetSubShaderWithTagValue(tagID, value);
        if (subShader < 0)
            return;
    }
    items.push_back({sortDistance, subShader, material, &node, replacement, materialIndex, sortingKey, renderQueueTag});
}

bool ReplacementItemSorter::operator()(const ReplacementRenderItem& a, const ReplacementRenderItem& b) const
{
    // Both halves are signed 16-bit values: the key 0x0001FFFF means layer -1 and order 1, and so
    // sorts before layer 0. Compared unsigned, negative layers would land behind the positive
    // ones.
    const int16_t layerA = int16_t(a.sortingKey & 0xFFFFu), layerB = int16_t(b.sortingKey & 0xFFFFu);
    if (layerA != layerB)
        return layerA < layerB;
    const int16_t orderA = int16_t(a.sortingKey >> 16), orderB = int16_t(b.sortingKey >> 16);
    if (orderA != orderB)
        return orderA < orderB;
    if (a.subShaderIndex != b.subShaderIndex)
        return a.subShaderIndex < b.subShaderIndex;
    const bool nanA = std::isnan(a.sortDistance), nanB = std::isnan(b.sortDistance);
    // A NaN compares false with every number and would seem equal to all of them, which breaks the
    // strict order std::sort relies on. Here the number goes first, and two NaNs fall through to
    // the queue tag.
    if (nanA != nanB)
        return nanB;
    // The larger value goes first: of the view depths -2 and -10, -2 is drawn first.
    if (!nanA && a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return a.renderQueueTag > b.renderQueueTag;
}

void RenderSceneShaderReplacement(const VisibleNode* nodes, size_t count, Shader* shader, const char* tag)
{
    if (shader == nullptr || count == 0)
        return;
    const bool noTag = !HasTag(tag);
    const int tagID = TagID(tag);
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    Matrix4x4f view;
    // With no camera the view stays the identity, so the sort distance is the world z of the box
    // centre.
    view.SetIdentity();
    if (camera != nullptr)
        view = camera->GetWorldToCameraMatrix();
    ReplacementRenderItems items(kMemTempAlloc);
    items.reserve(count);
    for (size_t n = 0; n < count; ++n)
    {
        const VisibleNode& node = nodes[n];
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const float distance = ViewDepth(view, node);
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            AddReplacementRenderItem(items, renderer->GetMaterial(i), shader, noTag, tagID, node, i,
                                     renderer->GetSortingKey(), renderer->GetRenderQueueTag(), distance);
    }
    DrawItems(items);
}

void RenderRenderObjectsShaderReplacement(const RenderObjectDataList& objects, Shader* shader, const char* tag)
{
    if (shader == nullptr || objects.empty())
        return;
    const bool noTag = !HasTag(tag);
    const int tagID = TagID(tag);
    ReplacementRenderItems items(kMemTempAlloc);
    items.reserve(objects.size());
    for (const RenderObjectData& ro : objects)
    {
        BaseRenderer* renderer = ro.node->renderer;
        if (renderer == nullptr)
            continue;
        // The list already carries a distance for each object, so no view is needed here; the
        // material is asked from the renderer by slot.
        AddReplacementRenderItem(items, renderer->GetMaterial(ro.materialIndex), shader, noTag, tagID, *ro.node,
                                 ro.materialIndex, renderer->GetSortingKey(), renderer->GetRenderQueueTag(),
                                 ro.sortDistance);
    }
    DrawItems(items);
}

namespace
{
Shader* FindSupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(EngineString(name)) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

void ActivateColorWithDepth(RenderTexture* texture, RenderSurfaceHandle depth)
{
    RenderSurfaceHandle color = texture->GetColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, depth, &texture, 0, -1, 0);
}
} // namespace

void RenderForwardObjectsIntoDepthTextures(Camera& camera, RenderTexture* depth, RenderTexture* depthNormals,
                                           const RenderObjectDataList& objects, bool depthIsSeparate,
                                           bool afterDeferred, bool opaque)
{
    if (depth == nullptr || objects.empty() || !HasGfxDevice())
        return;
    // The flags for the SetupRender call after each replacement draw, which sets the camera's
    // render target again in place of the depth texture.
    const int flags = kRenderFlagSetRenderTarget | (opaque ? 0 : kRenderFlagSecondaryImageTexture);
    const int mode = camera.GetDepthTextureMode();
    // The objects test against the depth they were drawn with: the camera target's.
    RenderTexture* target = camera.GetCurrentRenderTarget();
    // Bit 1 of the mode asks for depth and bit 2 for depth-normals: mode 3 fills both, but after
    // the deferred pass only the second. A separate depth texture can do without a camera target;
    // otherwise the target must lend its depth surface.
    if (!afterDeferred && (mode & 1) != 0 && gGraphicsCaps.hasNativeDepthTexture)
        if (Shader* shader = FindSupportedShader("Hidden/Camera-DepthTexture"))
            if (depthIsSeparate || target != nullptr)
            {
                if (depthIsSeparate)
                    RenderTexture::SetActive(depth);
                else
                    ActivateColorWithDepth(depth, target->GetDepthSurface());
                RenderRenderObjectsShaderReplacement(objects, shader, "RenderType");
                camera.SetupRender(flags);
            }
    if (depthNormals != nullptr && (mode & 2) != 0 && target != nullptr)
        if (Shader* shader = FindSupportedShader("Hidden/Camera-DepthNormalTexture"))
        {
            // Only the colour surface belongs to the texture, so the test runs against the depth
            // already in the camera target.
            ActivateColorWithDepth(depthNormals, target->GetDepthSurface());
            RenderRenderObjectsShaderReplacement(objects, shader, "RenderType");
            camera.SetupRender(flags);
        }
}
