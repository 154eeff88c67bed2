#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"

// Render objects and the two queue orders of the forward loop. Items refer to render objects by index;
// the sorts move only the items.

int CompareSortDistances(float a, float b, bool nearestFirst)
{
    const bool unorderedA = a != a, unorderedB = b != b;
    if (unorderedA || unorderedB)
        return unorderedA == unorderedB ? 0 : (unorderedA ? 1 : -1);
    if (a == b)
        return 0;
    return (nearestFirst ? a > b : a < b) ? -1 : 1;
}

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
    if (int c = CompareSortDistances(a.sortDistance, b.sortDistance, true))
        return c < 0;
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
    if (int c = CompareSortDistances(a.sortDistance, b.sortDistance, false))
        return c < 0;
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
// Signed values as unsigned ones of the same order.
inline uint64_t Biased16(int16_t value) { return uint64_t(uint16_t(value) ^ 0x8000u); }
inline uint64_t Biased32(int32_t value) { return uint64_t(uint32_t(value) ^ 0x80000000u); }

// A float as an unsigned number of the same order; both zeros alike. Not for unordered values.
inline uint64_t OrderedFloat(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// Opaque, bits from the top: layer 16, order 16, queue 16, first pass 1, lightmap 16, static batch 32
// (descending), slot 16 (unbatched objects only), shader 32, material 32, pass 8, distance 32 (nearest
// first), queue tag 16 (higher first), position 23.
// Transparent: layer 16, order 16, queue 16, distance 32 (farthest first), queue tag 16, then the same
// first pass to pass as the opaque order, position 23.
template<bool Opaque>
inline ForwardSortKey MakeSortKey(const RenderObjectData& o, uint32_t passWord, uint32_t position)
{
    const uint64_t layer = Biased16(o.sortingLayerValue), order = Biased16(o.sortingOrder), queue = Biased16(o.queue);
    const uint64_t firstPass = (passWord & ForwardPassItem::kFirstPassBit) ? 0u : 1u;
    const uint64_t lightmap = o.lightmapIndex;
    const uint64_t staticBatch = ~Biased32(o.staticBatchIndex) & 0xFFFFFFFFu;
    const uint64_t slot = o.staticBatchIndex == 0 ? Biased16(o.materialIndex) : 0u;
    const uint64_t shader = Biased32(InstanceIDOf(o.shader));
    const uint64_t material = Biased32(InstanceIDOf(o.material));
    const uint64_t pass = passWord & ForwardPassItem::kPassIndexMask;
    const uint64_t low = position & (ForwardSortKey::kMaxForwardSortItems - 1);
    ForwardSortKey key;
    if constexpr (Opaque)
    {
        const uint64_t distance = ~OrderedFloat(o.sortDistance) & 0xFFFFFFFFu;
        const uint64_t tag = 0xFFFFu - o.renderQueueTag;
        key.words[0] = layer << 48 | order << 32 | queue << 16 | firstPass << 15 | lightmap >> 1;
        key.words[1] = (lightmap & 1u) << 63 | staticBatch << 31 | slot << 15 | shader >> 17;
        key.words[2] = (shader & 0x1FFFFu) << 47 | material << 15 | pass << 7 | distance >> 25;
        key.words[3] = (distance & 0x1FFFFFFu) << 39 | tag << 23 | low;
    }
    else
    {
        const uint64_t distance = OrderedFloat(o.sortDistance);
        const uint64_t tag = o.renderQueueTag;
        key.words[0] = layer << 48 | order << 32 | queue << 16 | distance >> 16;
        key.words[1] = (distance & 0xFFFFu) << 48 | tag << 32 | firstPass << 31 | lightmap << 15 | staticBatch >> 17;
        key.words[2] = (staticBatch & 0x1FFFFu) << 47 | slot << 31 | shader >> 1;
        key.words[3] = (shader & 1u) << 63 | material << 31 | pass << 23 | low;
    }
    return key;
}

template<bool Opaque>
bool MakeSortKeys(const RenderObjectData* objects, const ForwardPassItem* items, size_t count, ForwardSortKey* keys)
{
    if (count > ForwardSortKey::kMaxForwardSortItems)
        return false;
    for (size_t k = 0; k < count; ++k)
    {
        const RenderObjectData& o = objects[items[k].objectIndex];
        if (std::isnan(o.sortDistance))
            return false;
        keys[k] = MakeSortKey<Opaque>(o, items[k].passWord, uint32_t(k));
    }
    return true;
}
} // namespace

ForwardSortKey MakeForwardOpaqueSortKey(const RenderObjectData& object, uint32_t passWord, uint32_t position)
{
    return MakeSortKey<true>(object, passWord, position);
}

ForwardSortKey MakeForwardTransparentSortKey(const RenderObjectData& object, uint32_t passWord, uint32_t position)
{
    return MakeSortKey<false>(object, passWord, position);
}

bool MakeForwardSortKeys(const RenderObjectData* objects, const ForwardPassItem* items, size_t count, bool opaque,
                         ForwardSortKey* keys)
{
    return opaque ? MakeSortKeys<true>(objects, items, count, keys) : MakeSortKeys<false>(objects, items, count, keys);
}

namespace
{
// Whether two objects tie on every object key of both orders, judged by bits (two zeros of other signs,
// or a static-batched pair with other slots, are left to the sorter).
inline bool SameSortBits(const RenderObjectData& a, const RenderObjectData& b)
{
    return a.material == b.material && a.shader == b.shader && a.sortingLayerValue == b.sortingLayerValue &&
           a.sortingOrder == b.sortingOrder && a.queue == b.queue && a.staticBatchIndex == b.staticBatchIndex &&
           a.lightmapIndex == b.lightmapIndex && a.renderQueueTag == b.renderQueueTag &&
           a.materialIndex == b.materialIndex && std::memcmp(&a.sortDistance, &b.sortDistance, sizeof(float)) == 0;
}

template<class Sorter>
bool InOrder(const RenderObjectData* objects, const ForwardPassItem* items, size_t count, const Sorter& sorter)
{
    for (size_t k = 1; k < count; ++k)
    {
        const ForwardPassItem& a = items[k - 1];
        const ForwardPassItem& b = items[k];
        // Tied objects: the first pass, the pass index and the object index decide, in that order (the
        // sorter has the last word, as an unordered distance decides nothing).
        if (SameSortBits(objects[a.objectIndex], objects[b.objectIndex]))
        {
            if (a.passWord == b.passWord)
            {
                if (a.objectIndex < b.objectIndex)
                    continue;
            }
            else
            {
                const uint32_t rankA = (a.IsFirstPass() ? 0u : 0x100u) | uint32_t(a.GetPassIndex());
                const uint32_t rankB = (b.IsFirstPass() ? 0u : 0x100u) | uint32_t(b.GetPassIndex());
                if (rankA < rankB || (rankA == rankB && a.objectIndex < b.objectIndex))
                    continue;
            }
        }
        if (sorter(b, a))
            return false;
    }
    return true;
}
} // namespace

bool ForwardItemsInOrder(const RenderObjectData* objects, const ForwardPassItem* items, size_t count, bool opaque)
{
    return opaque ? InOrder(objects, items, count, ForwardOpaqueSorter{objects})
                  : InOrder(objects, items, count, ForwardTransparentSorter{objects});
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

namespace
{
// One of the loop's two lists, grown ahead and cut to size at the end, so that each render object is
// written in place with no capacity test.
struct ObjectListWriter
{
    RenderObjectDataList& list;
    RenderObjectData* objects;
    size_t count;

    explicit ObjectListWriter(RenderObjectDataList& target)
        : list(target), objects(target.data()), count(target.size())
    {
    }
    // Room for at least `slots` more objects.
    void Reserve(size_t slots)
    {
        if (count + slots > list.size())
            list.resize_uninitialized(std::max(list.size() * 2, count + slots));
        objects = list.data();
    }
    RenderObjectData& Next() { return objects[count++]; }
    void Finish() { list.resize_uninitialized(count); }
};

// What a node's render objects share.
struct NodeObjectFields
{
    VisibleNode* node;
    const RendererDrawState* state;
    int32_t staticBatchIndex;
    float sortDistance;
    float viewDepth;
};

void WriteObject(RenderObjectData& data, const NodeObjectFields& fields, const SlotMaterial& slot, int slotIndex,
                 int subsetIndex)
{
    const RendererDrawState& state = *fields.state;
    data.material = slot.material;
    data.queue = int16_t(slot.queue);
    data.subsetIndex = int16_t(subsetIndex);
    data.subShaderIndex = int16_t(slot.subShader);
    data.materialIndex = int16_t(slotIndex);
    data.lightmapIndex = state.lightmapIndex;
    data.renderQueueTag = state.renderQueueTag;
    data.staticBatchIndex = fields.staticBatchIndex;
    data.sortDistance = fields.sortDistance;
    data.viewDepth = fields.viewDepth;
    data.node = fields.node;
    data.shader = slot.shader;
    data.sortingLayerValue = int16_t(state.sortingKey & 0xFFFFu);
    data.sortingOrder = int16_t(state.sortingKey >> 16);
    data.invScale = fields.node->invScale;
    data.lodFade = fields.node->lodFade;
}

// Every slot of a node other than the plain case of one slot with the last slot's material; kept out
// of the loop, whose values then stay in registers.
__attribute__((noinline)) void WriteNodeSlots(ObjectListWriter& opaque, ObjectListWriter& transparent,
                                              size_t nodesLeft, SlotMaterial& slot, const NodeObjectFields& fields,
                                              const BaseRenderer& renderer, const ReplacementShaderInfo& replacement)
{
    const RendererDrawState& state = *fields.state;
    const int materialCount = state.materialCount;
    if (materialCount > 1)
    {
        opaque.Reserve(size_t(materialCount) + nodesLeft);
        transparent.Reserve(size_t(materialCount) + nodesLeft);
    }
    for (int i = 0; i < materialCount; ++i)
    {
        const PPtr<Material> reference = i == 0 ? state.firstMaterial : renderer.GetMaterial(i);
        if (!slot.valid || slot.id != reference.GetInstanceID())
            ResolveSlotMaterial(slot, reference, replacement);
        if (!slot.drawn)
            continue;
        RenderObjectData& data = slot.queue <= kQueueOpaqueLast ? opaque.Next() : transparent.Next();
        WriteObject(data, fields, slot, i, i == 0 ? state.firstSubsetIndex : renderer.GetSubsetIndex(i));
    }
}
} // namespace

void BuildRenderObjects(RenderLoop& loop, CameraCullRecord& cullRecord)
{
    const ReplacementShaderInfo& replacement = cullRecord.replacement;
    const Matrix4x4f& view = loop.viewMatrix;
    const float viewZx = view.Get(2, 0), viewZy = view.Get(2, 1), viewZz = view.Get(2, 2), viewZw = view.Get(2, 3);
    const Vector3f cameraPosition = loop.cameraPosition;
    const bool sortOrthographic = loop.sortOrthographic;
    VisibleNode* const nodes = cullRecord.visibleNodes.data();
    const size_t nodeCount = cullRecord.visibleNodes.size();
    const Scene* scene = nodeCount > 0 ? &GetScene() : nullptr;
    // Before node k each list has room for the nodes from k on with one slot each; a node of more
    // slots makes room for its others.
    ObjectListWriter opaque(loop.opaqueObjects), transparent(loop.transparentObjects);
    opaque.Reserve(nodeCount);
    transparent.Reserve(nodeCount);
    // The last slot's answer, and a copy of it that the loop can keep in registers.
    SlotMaterial slot, last;
    for (size_t k = 0; k < nodeCount; ++k)
    {
        VisibleNode& node = nodes[k];
        if (!IsFiniteFloat(node.invScale))
            continue;
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        // A scene renderer's state comes from its node's record; the others are asked.
        RendererDrawState own;
        const RendererDrawState* state = scene->FindDrawRecord(node.sceneHandle, renderer);
        if (state == nullptr)
        {
            renderer->GetDrawState(own);
            state = &own;
        }
        node.lightmapST = state->lightmapST;
        node.customPropertiesHash = state->customPropertiesHash;
        node.rendererType = state->rendererType;
        const Vector3f c = node.worldAABB.m_Center;
        const float z = viewZx * c.x + viewZy * c.y + viewZz * c.z + viewZw;
        float distance;
        if (sortOrthographic)
            distance = z;
        else
        {
            const Vector3f d = c - cameraPosition;
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        NodeObjectFields fields;
        fields.node = &node;
        fields.state = state;
        fields.staticBatchIndex = state->askStaticBatchIndex ? renderer->GetStaticBatchIndex() : 0;
        fields.sortDistance = distance - state->sortingFudge;
        fields.viewDepth = -z;
        // Mostly one slot with the material of the node before: written here, with the room made
        // ahead. The first slot is kept in the draw state; the others stay with the renderer.
        if (state->materialCount == 1 && last.valid && last.id == state->firstMaterial.GetInstanceID())
        {
            if (last.drawn)
                WriteObject(last.queue <= kQueueOpaqueLast ? opaque.Next() : transparent.Next(), fields, last, 0,
                            state->firstSubsetIndex);
        }
        else
        {
            WriteNodeSlots(opaque, transparent, nodeCount - k - 1, slot, fields, *renderer, replacement);
            last = slot;
        }
    }
    opaque.Finish();
    transparent.Finish();
}
