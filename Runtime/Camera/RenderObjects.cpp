#include <cmath>
#include <cstring>

#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"

// Render objects and the two queue orders of the forward loop. Items refer to render objects by index;
// the sorts move only the items.

uint32_t MakeForwardPassWord(int passIndex, int lightMode, bool first, bool multi)
{
    uint32_t word = (uint32_t(passIndex) & ForwardPassItem::kPassIndexMask) |
                    ((uint32_t(lightMode) & 0xFFu) << ForwardPassItem::kLightModeShift);
    if (first)
        word |= ForwardPassItem::kFirstPassBit;
    if (multi)
        word |= ForwardPassItem::kMultiPassBit;
    return word;
}

namespace
{
// -1, 0 or 1 so that each key decides only where the values differ.
template<class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int InstanceIDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

// The keys both orders begin with: sorting layer, sorting order, queue.
int CompareLayerOrderQueue(const RenderObjectData& a, const RenderObjectData& b)
{
    if (int c = Compare(a.sortingLayerValue, b.sortingLayerValue))
        return c;
    if (int c = Compare(a.sortingOrder, b.sortingOrder))
        return c;
    return Compare(a.queue, b.queue);
}

// Static batch index descending; within unbatched objects the slot number ascending.
int CompareStaticBatch(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex ? -1 : 1;
    if (a.staticBatchIndex == 0)
        return Compare(a.materialIndex, b.materialIndex);
    return 0;
}

int CompareFirstPass(const ForwardPassItem& a, const ForwardPassItem& b)
{
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass() ? -1 : 1;
    return 0;
}

int CompareShaderAndMaterial(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.shader != b.shader)
        if (int c = Compare(InstanceIDOf(a.shader), InstanceIDOf(b.shader)))
            return c;
    if (a.material != b.material)
        if (int c = Compare(InstanceIDOf(a.material), InstanceIDOf(b.material)))
            return c;
    return 0;
}
} // namespace

bool ForwardOpaqueSorter::operator()(const ForwardPassItem& ia, const ForwardPassItem& ib) const
{
    const RenderObjectData& a = objects[ia.objectIndex];
    const RenderObjectData& b = objects[ib.objectIndex];
    if (int c = CompareLayerOrderQueue(a, b))
        return c < 0;
    if (int c = CompareFirstPass(ia, ib))
        return c < 0;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (int c = CompareStaticBatch(a, b))
        return c < 0;
    if (int c = CompareShaderAndMaterial(a, b))
        return c < 0;
    if (ia.GetPassIndex() != ib.GetPassIndex())
        return ia.GetPassIndex() < ib.GetPassIndex();
    // Nearest first; an unordered distance puts neither first (never true for an item against itself).
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (a.renderQueueTag != b.renderQueueTag)
        return a.renderQueueTag > b.renderQueueTag;
    return ia.objectIndex < ib.objectIndex;
}

bool ForwardTransparentSorter::operator()(const ForwardPassItem& ia, const ForwardPassItem& ib) const
{
    const RenderObjectData& a = objects[ia.objectIndex];
    const RenderObjectData& b = objects[ib.objectIndex];
    if (int c = CompareLayerOrderQueue(a, b))
        return c < 0;
    // Farthest first.
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (a.renderQueueTag != b.renderQueueTag)
        return a.renderQueueTag < b.renderQueueTag;
    if (int c = CompareFirstPass(ia, ib))
        return c < 0;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (int c = CompareStaticBatch(a, b))
        return c < 0;
    if (int c = CompareShaderAndMaterial(a, b))
        return c < 0;
    if (ia.GetPassIndex() != ib.GetPassIndex())
        return ia.GetPassIndex() < ib.GetPassIndex();
    return ia.objectIndex < ib.objectIndex;
}

namespace
{
bool IsFiniteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// The subshader a slot draws with under a replacement shader; false when the slot is left out.
bool ChooseReplacementSubShader(const ReplacementShaderInfo& replacement, Shader* shader, int& outSubShader)
{
    outSubShader = -1;
    if (replacement.replacementShader == nullptr)
        return true;
    if (!replacement.replacementTagSet)
    {
        outSubShader = 0;
        return true;
    }
    ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    int value = parsed ? parsed->GetTag(replacement.replacementTagID, false) : -1;
    if (value < 0)
        return false;
    outSubShader = replacement.replacementShader->GetSubShaderWithTagValue(replacement.replacementTagID, value);
    return outSubShader >= 0;
}

int ShaderQueue(Shader* shader, int subShader)
{
    ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (parsed == nullptr)
        return 2000;
    return subShader >= 0 ? parsed->GetSubShaderQueue(subShader) : parsed->renderQueue;
}
} // namespace

namespace
{
// What a material slot resolves to: its material, shader, subshader and queue. Neighbouring renderers
// mostly share their material, so the last slot's answer is kept for the next one with the same id.
struct SlotMaterial
{
    InstanceID id = 0;
    bool valid = false;
    bool drawn = false; // false: the replacement shader leaves the slot out
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int queue = 0;
};

void ResolveSlotMaterial(SlotMaterial& slot, PPtr<Material> reference, const ReplacementShaderInfo& replacement)
{
    Shader* replacementShader = replacement.replacementShader;
    slot.id = reference.GetInstanceID();
    slot.valid = true;
    Material* material = reference;
    if (material == nullptr)
        material = Material::GetDefaultMaterial();
    Shader* shader = material ? material->GetShader() : Shader::GetErrorShader();
    slot.material = material;
    slot.shader = replacementShader ? replacementShader : shader;
    slot.drawn = ChooseReplacementSubShader(replacement, shader, slot.subShader);
    if (!slot.drawn)
        return;
    if (material && material->GetCustomRenderQueue() >= 0)
        slot.queue = material->GetCustomRenderQueue();
    else if (replacementShader)
        slot.queue = ShaderQueue(replacementShader, slot.subShader);
    else
        slot.queue = ShaderQueue(shader, -1);
}
} // namespace

void BuildRenderObjects(RenderLoop& loop, CameraCullRecord& cullRecord)
{
    const ReplacementShaderInfo& replacement = cullRecord.replacement;
    const Matrix4x4f& view = loop.viewMatrix;
    SlotMaterial slot;
    for (VisibleNode& node : cullRecord.visibleNodes)
    {
        if (!IsFiniteFloat(node.invScale))
            continue;
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        node.lightmapST = renderer->GetLightmapST();
        node.customPropertiesHash = renderer->GetCustomPropertiesHash();
        node.rendererType = renderer->GetRendererType();
        const Vector3f c = node.worldAABB.m_Center;
        const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
        float distance;
        if (loop.sortOrthographic)
            distance = z;
        else
        {
            const Vector3f d = c - loop.cameraPosition;
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        const float sortDistance = distance - renderer->GetSortingFudge();
        const uint32_t sortingKey = renderer->GetSortingKey();

        // The first slot is kept beside the fields above; the others stay with the renderer.
        const int materialCount = renderer->GetMaterialCountForDraw();
        for (int i = 0; i < materialCount; ++i)
        {
            const PPtr<Material> reference = i == 0 ? renderer->GetFirstMaterialForDraw() : renderer->GetMaterial(i);
            if (!slot.valid || slot.id != reference.GetInstanceID())
                ResolveSlotMaterial(slot, reference, replacement);
            if (!slot.drawn)
                continue;
            const int queue = slot.queue;

            RenderObjectData data;
            data.material = slot.material;
            data.queue = int16_t(queue);
            data.subsetIndex = int16_t(i == 0 ? renderer->GetFirstSubsetIndexForDraw() : renderer->GetSubsetIndex(i));
            data.subShaderIndex = int16_t(slot.subShader);
            data.materialIndex = int16_t(i);
            data.lightmapIndex = renderer->GetLightmapIndex();
            data.renderQueueTag = renderer->GetRenderQueueTag();
            data.staticBatchIndex = renderer->GetStaticBatchIndex();
            data.sortDistance = sortDistance;
            data.viewDepth = -z;
            data.node = &node;
            data.shader = slot.shader;
            data.sortingLayerValue = int16_t(sortingKey & 0xFFFFu);
            data.sortingOrder = int16_t(sortingKey >> 16);
            data.invScale = node.invScale;
            data.lodFade = node.lodFade;
            (queue <= kQueueOpaqueLast ? loop.opaqueObjects : loop.transparentObjects).push_back(data);
        }
    }
}
