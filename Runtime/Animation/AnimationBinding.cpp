// Ties every curve of a legacy animation's clips to its target: transforms, the game object's active
// state, material properties of renderers, and float or bool fields of components and scripts.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <memory>
#include <unordered_map>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Generated type trees of the classes whose fields were looked up, kept for the module's life. Never
// destroyed at exit: the trees' memory goes back to heaps that may already be gone; shutdown clears it.
std::map<int, std::unique_ptr<TypeTree>>& LayoutCache()
{
    static auto* cache = new std::map<int, std::unique_ptr<TypeTree>>();
    return *cache;
}

// Identifies one animated property across the clips: curves with equal keys share one slot. The
// path and attribute are borrowed from the clip's curves or from literals, so a key is valid only
// while those strings stay unchanged; RebuildBoundCurves drops its keys before it returns.
struct BoundCurveKey
{
    const char* path;
    int classID;
    const char* attribute;
    ScriptAsset* script;
    // Covers the path and attribute but not the class or script, so keys that differ only in those
    // land in the same bucket and operator== tells them apart.
    uint32_t hash;

    bool operator==(const BoundCurveKey& o) const
    {
        return hash == o.hash && classID == o.classID && script == o.script && std::strcmp(path, o.path) == 0 &&
               std::strcmp(attribute, o.attribute) == 0;
    }
};

struct BoundCurveKeyHash
{
    size_t operator()(const BoundCurveKey& key) const { return key.hash; }
};

typedef std::unordered_map<BoundCurveKey, int, BoundCurveKeyHash> BoundCurveKeySet;

// Results 0 and 1 are raised to 2, so a computed hash is never 0, the value CachedHash reads as
// not yet computed.
uint32_t KeyHash(const char* path, const char* attribute)
{
    const uint32_t hash = ElfHash(path) ^ 4u ^ ElfHash(attribute);
    return hash < 2 ? 2 : hash;
}

// Stores the hash in the curve itself on first use. Nothing here recomputes it, so code that
// changes a curve's path or attribute has to set its hash back to 0.
uint32_t CachedHash(uint32_t& cache, const char* path, const char* attribute)
{
    if (cache == 0)
        cache = KeyHash(path, attribute);
    return cache;
}

// The size is read before the insertion, so distinct keys get 0, 1, 2 and so on in the order first
// seen. A duplicate inserts nothing and keeps the first index, which leaves no gaps in the
// numbering.
void AddKey(BoundCurveKeySet& set, const BoundCurveKey& key) { set.emplace(key, int(set.size())); }

// Hands the visitor a key, an untyped pointer to the curve inside the clip, and its key count.
// RebuildBoundCurves runs it once to collect keys and once to look them up, so both passes must
// build the same key for the same curve.
template<class Visit>
void ForEachClipKey(AnimationClip& clip, Visit&& visit)
{
    for (const QuaternionCurve& c : clip.m_RotationCurves)
        visit(BoundCurveKey{c.path.c_str(), ClassID(Transform), "m_LocalRotation", nullptr,
                            CachedHash(c.hash, c.path.c_str(), "m_LocalRotation")},
              static_cast<const void*>(&c.curve), c.curve.GetKeyCount());
    for (const Vector3Curve& c : clip.m_PositionCurves)
        visit(BoundCurveKey{c.path.c_str(), ClassID(Transform), "m_LocalPosition", nullptr,
                            CachedHash(c.hash, c.path.c_str(), "m_LocalPosition")},
              static_cast<const void*>(&c.curve), c.curve.GetKeyCount());
    for (const Vector3Curve& c : clip.m_ScaleCurves)
        visit(BoundCurveKey{c.path.c_str(), ClassID(Transform), "m_LocalScale", nullptr,
                            CachedHash(c.hash, c.path.c_str(), "m_LocalScale")},
              static_cast<const void*>(&c.curve), c.curve.GetKeyCount());
    // Float curves bring their own class, attribute and script; the three loops above have a fixed
    // Transform attribute and a null script.
    for (const FloatCurve& c : clip.m_FloatCurves)
        visit(BoundCurveKey{c.path.c_str(), c.classID, c.attribute.c_str(), static_cast<ScriptAsset*>(c.script),
                            CachedHash(c.hash, c.path.c_str(), c.attribute.c_str())},
              static_cast<const void*>(&c.curve), c.curve.GetKeyCount());
}

// The script behaviour of the game object whose script class is or derives from the script's.
Component* FindScriptComponent(GameObject& gameObject, ScriptAsset* script)
{
    if (script == nullptr)
        return nullptr;
    ScriptingClassPtr wanted = script->GetClass();
    // Components are tried in order and the first match wins, so a second behaviour of the same
    // class on this object is not reached.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == ClassID(ScriptBehaviour))
        {
            auto* behaviour = static_cast<ScriptBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
            if (behaviour != nullptr && wanted != nullptr && behaviour->GetScriptClass() != nullptr &&
                ScriptingClassIsSubclassOf(behaviour->GetScriptClass(), wanted))
                return behaviour;
        }
    return nullptr;
}

// Looks the attribute up in the target's type tree, turns the node into an address and maps its
// type name to a kind. The pointer may already be set when an unsupported type makes it return
// false, so callers must go by the result.
bool BindGeneric(int classID, Object& target, const char* attribute, void*& pointer, int& kind)
{
    std::unique_ptr<TypeTree> own;
    const TypeTree* root = nullptr;
    // A script's tree holds field addresses of one live instance, so it is built anew for each
    // bind and kept alive by "own" until return. Built-in classes are described by byte offsets,
    // which allows a tree to be cached by class ID.
    if (classID == ClassID(ScriptBehaviour))
    {
        own = std::make_unique<TypeTree>();
        GenerateTypeTree(target, *own, 0);
        root = own.get();
    }
    else
    {
        std::unique_ptr<TypeTree>& cached = LayoutCache()[classID];
        if (cached == nullptr)
        {
            cached = std::make_unique<TypeTree>();
            GenerateTypeTree(target, *cached, 0);
        }
        root = cached.get();
    }
    const TypeTree* node = FindTypeTreeByPath(*root, attribute);
    if (node == nullptr)
        return false;
    // An offset of 24 means the field starts 24 bytes after the object's own start. A negative
    // offset means the tree knows no such place, and only script fields have another way to be
    // reached.
    if (node->m_ByteOffset >= 0)
        pointer = reinterpret_cast<char*>(&target) + node->m_ByteOffset;
    else if (classID == ClassID(ScriptBehaviour))
    {
        // a script field is written through its address only when that lies inside the live instance
        auto& behaviour = static_cast<ScriptBehaviour&>(target);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        if (instance == nullptr || node->m_DirectPtr == nullptr)
            return false;
        const char* start = reinterpret_cast<const char*>(instance);
        const char* address = static_cast<const char*>(node->m_DirectPtr);
        const size_t size = size_t(ScriptingClassGetInstanceSize(ScriptingObjectGetClass(instance)));
        // With a 40-byte instance, an address at offset 40 gives 41 > 40 and stays unbound, as
        // does one before the start.
        if (address < start || size_t(address - start) + 1 > size)
            return false;
        pointer = node->m_DirectPtr;
    }
    else
        return false;
    const TypeTreeString& type = node->m_Type;
    // A UInt8 counts as a bool only with the 0x100 flag; a plain byte number stays unbound. The
    // two reference kinds do bind, but BoundCurve::WriteFloat has no case for them and returns
    // false.
    if (type == "float")
        kind = BoundCurve::kFloatField;
    else if (type == "bool" || (type == "UInt8" && (node->m_MetaFlag & 0x100) != 0))
        kind = BoundCurve::kBoolField;
    else if (type == "PPtr<Material>")
        kind = BoundCurve::kMaterialReference;
    else if (type == "PPtr<Sprite>")
        kind = BoundCurve::kSpriteReference;
    else
        return false;
    return true;
}

// Parses "[index].property.component", where the index and component are optional. The pointer
// then carries the material index instead of an address, and the kind packs three values: the kind
// itself in the low four bits, the property index in the next 24 and the component in the top
// four. BoundCurve::WriteFloat unpacks them.
bool BindMaterial(const char* attribute, void*& pointer, int& kind)
{
    long index = 0;
    const char* name = attribute;
    // "[2]._Glow" gives index 2 and leaves "_Glow" as the name; without brackets the index is 0. A
    // missing "]." or a negative index leaves the curve unbound.
    if (*name == '[')
    {
        const char* close = std::strchr(name, ']');
        if (close == nullptr || close[1] != '.')
            return false;
        index = std::strtol(name + 1, nullptr, 10);
        if (index < 0)
            return false;
        name = close + 2;
    }
    const char* dot = std::strchr(name, '.');
    const std::string property = dot != nullptr ? std::string(name, dot) : std::string(name);
    FastPropertyName id;
    id.Init(property.c_str());
    // The mask keeps the property index out of the component bits: index 5 becomes 0x50, and
    // component 2 later adds 0x20000000.
    const uint32_t propertyBits = uint32_t(id.GetIndex() & 0xFFFFFF) << 4;
    pointer = reinterpret_cast<void*>(intptr_t(index));
    // A name without a dot is a plain float property and needs no component bits.
    if (dot == nullptr)
    {
        kind = int(propertyBits | BoundCurve::kMaterialFloat);
        return true;
    }
    const char c = dot[1];
    const size_t length = std::strlen(attribute);
    const char last = length > 0 ? attribute[length - 1] : 0;
    int component = -1, type = BoundCurve::kMaterialColor;
    // Only the first letter after the dot is tested, apart from "r", which must stand alone. For
    // scale and offset the last letter of the attribute picks the axis: "_MainTex.scale.y" gives
    // component 1 and "_MainTex.offset.x" gives 2, so one four-part value holds scale x, scale y,
    // offset x and offset y.
    switch (c)
    {
    case 'a': case 'w': component = 3; break;
    case 'b': case 'z': component = 2; break;
    case 'g': case 'y': component = 1; break;
    case 'x': component = 0; break;
    case 'r': component = dot[2] == 0 ? 0 : -1; break;
    case 'o': type = BoundCurve::kMaterialScaleOffset; component = last == 'x' ? 2 : 3; break;
    case 's': type = BoundCurve::kMaterialScaleOffset; component = last == 'x' ? 0 : 1; break;
    default: break;
    }
    if (component < 0)
        return false;
    kind = int((uint32_t(component) << 28) | propertyBits | uint32_t(type));
    return true;
}
} // namespace

// The top four bits are folded back into bits 4 to 7 after each byte, so the result stays below
// 2^28. "ab" gives 97, then 98 + 97 * 16 = 1650; an empty string gives 0. Bytes from 0x80 up are
// added as negative numbers, so reading them as unsigned would change the hashes of non-ASCII
// names.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != 0; ++p)
    {
        const uint32_t x = uint32_t(int32_t(static_cast<signed char>(*p))) + (h << 4);
        const uint32_t g = x & 0xF0000000u;
        h = x ^ g ^ (g >> 24);
    }
    return h;
}

// Tries the special cases first, because those are written through setters or as whole transform
// values, and falls back to a field lookup. Transform attributes other than the three named ones,
// and renderer attributes without a matching blend shape, also reach that fallback.
bool BindCurve(int classID, Object& target, const char* attribute, void*& pointer, int& kind)
{
    pointer = nullptr;
    kind = BoundCurve::kNone;
    if (classID == ClassID(GameObject) && std::strcmp(attribute, "m_IsActive") == 0)
    {
        pointer = &target;
        kind = BoundCurve::kActive;
        return true;
    }
    if (classID == ClassID(Transform))
    {
        auto& transform = static_cast<Transform&>(target);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
            kind = BoundCurve::kPosition;
        else if (std::strcmp(attribute, "m_LocalRotation") == 0)
            kind = BoundCurve::kRotation;
        else if (std::strcmp(attribute, "m_LocalScale") == 0)
            kind = BoundCurve::kScale;
        if (kind != BoundCurve::kNone)
        {
            pointer = &transform;
            return true;
        }
    }
    // Here the target is the renderer that RebuildBoundCurves found, not a material, so a field
    // lookup on it would make no sense and there is no fallback.
    if (classID == ClassID(Material))
        return BindMaterial(attribute, pointer, kind);
    if (classID == ClassID(SkinnedMeshRenderer) && std::strncmp(attribute, "blendShape.", 11) == 0)
    {
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        const std::vector<MeshBlendShapeChannel>* channels = mesh != nullptr ? &mesh->GetBlendShapeData().channels : nullptr;
        // The channel's index goes above the four kind bits: channel 3 adds 0x30. It is fixed
        // against the mesh in use at bind time, and the first channel of that name wins.
        for (size_t i = 0; channels != nullptr && i < channels->size(); ++i)
            if ((*channels)[i].name == attribute + 11)
            {
                pointer = &target;
                kind = BoundCurve::kBlendShape | int(i << 4);
                return true;
            }
    }
    return BindGeneric(classID, target, attribute, pointer, kind) && kind != BoundCurve::kNone;
}

// BindGeneric keeps no tree pointer after it returns, so clearing between binds costs only the
// regeneration of the trees.
void ClearBoundCurveLayoutCache() { LayoutCache().clear(); }

// Writes through raw pointers, so the bound target must still be alive. Returns false when the
// kind takes no float or the material cannot be reached.
bool BoundCurve::WriteFloat(float value) const
{
    // Values from -0.001 to 0.001 count as off; 0.5 and -1 count as on.
    const bool on = value > 0.001f || value < -0.001f;
    switch (GetKind())
    {
    case kFloatField:
        *static_cast<float*>(targetPointer) = value;
        return true;
    case kBoolField:
        *static_cast<uint8_t*>(targetPointer) = on ? 1 : 0;
        return true;
    case kActive:
        static_cast<GameObject*>(targetObject)->SetActive(on);
        return true;
    case kBlendShape:
        static_cast<SkinnedMeshRenderer*>(targetObject)->SetBlendShapeWeight(int(uint32_t(kind) >> 4), value);
        return true;
    case kMaterialFloat:
    case kMaterialColor:
    case kMaterialScaleOffset:
    {
        auto* renderer = static_cast<Renderer*>(targetObject);
        const int index = int(reinterpret_cast<intptr_t>(targetPointer));
        // The slot is checked on each write because the renderer's material count can change after
        // binding. BindMaterial has already refused negative indices.
        if (index >= renderer->GetMaterialCount())
            return false;
        Material* material = renderer->GetInstantiatedMaterial(index);
        if (material == nullptr)
            return false;
        // Reverses the packing in BindMaterial; the unsigned casts make the shifts fill with
        // zeros.
        const int property = int((uint32_t(kind) >> 4) & 0xFFFFFF);
        const int component = int(uint32_t(kind) >> 28);
        if (GetKind() == kMaterialFloat)
            material->SetFloat(property, value);
        else if (GetKind() == kMaterialColor)
            material->SetColorComponent(property, component, value);
        else
            material->SetTextureScaleOffsetComponent(property, component, value);
        return true;
    }
    default:
        return false;
    }
}

// Bindings and the states' curves go together, because a state's curve slots are numbered by
// positions in m_BoundCurves. Setting bit 0 of the dirty flags marks the bindings as stale until
// RebuildBoundCurves clears it.
void Animation::ReleaseBoundCurves()
{
    m_BoundCurves.clear();
    m_AnimatedRoots.clear();
    m_TransformChangeMask = 0;
    for (AnimationState* state : m_AnimationStates)
        state->ReleaseCurves();
    m_ActiveStateCount = 0;
    m_DirtyFlags |= 1;
}

// Works in three passes: collect the distinct keys of the clips, resolve each key to a target,
// then give each state its curves. A key's index is at once its slot in m_BoundCurves and in every
// state. Without a game object or root transform, only the active count and the dirty bit are
// reset.
void Animation::RebuildBoundCurves()
{
    BoundCurveKeySet keys;
    keys.reserve(1024);
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
            if (AnimationClip* clip = state->GetClip())
                ForEachClipKey(*clip, [&](const BoundCurveKey& key, const void*, int) { AddKey(keys, key); });

        // bind every key
        m_BoundCurves.assign(keys.size(), BoundCurve());
        m_AnimatedRoots.clear();
        m_TransformChangeMask = 0;
        std::vector<Transform*> animated;
        for (const auto& [key, index] : keys)
        {
            // An empty path means the animation's own transform. A key that cannot be resolved
            // keeps its default BoundCurve, so the slot numbers of the others do not shift.
            Transform* at = key.path[0] == 0 ? root : root->FindDescendantByPath(key.path);
            if (at == nullptr)
                continue;
            GameObject& owner = at->GetGameObject();
            Object* target = nullptr;
            // Materials are not components, so their curves are bound through the renderer that
            // uses them.
            if (key.classID == ClassID(GameObject))
                target = &owner;
            else if (key.classID == ClassID(Material))
                target = owner.FindComponentDerivedFrom(ClassID(Renderer));
            else if (key.classID == ClassID(ScriptBehaviour))
                target = FindScriptComponent(owner, key.script);
            else
                target = owner.FindComponentDerivedFrom(key.classID);
            if (target == nullptr)
                continue;
            void* pointer = nullptr;
            int kind = BoundCurve::kNone;
            if (!BindCurve(key.classID, *target, key.attribute, pointer, kind))
                continue;
            if (key.classID == ClassID(Transform))
            {
                // A transform can be added several times, once per animated attribute; the list is
                // only searched for membership. The mask gets 1 for position, 2 for rotation and 8
                // for scale. The comparison is by prefix, so a bound "m_LocalRotation.x" would set
                // the rotation bit too.
                animated.push_back(static_cast<Transform*>(target));
                if (std::strncmp(key.attribute, "m_LocalRotation", 15) == 0)
                    m_TransformChangeMask |= 2;
                else if (std::strncmp(key.attribute, "m_LocalPosition", 15) == 0)
                    m_TransformChangeMask |= 1;
                else if (std::strncmp(key.attribute, "m_LocalScale", 12) == 0)
                    m_TransformChangeMask |= 8;
            }
            BoundCurve& bound = m_BoundCurves[size_t(index)];
            bound.targetInstanceID = target->GetInstanceID();
            bound.targetPointer = pointer;
            bound.kind = kind;
            bound.targetObject = target;
        }
        // the top-most animated transforms: their change notification covers the rest
        std::vector<Transform*> pending{root};
        // The walk does not go below an animated transform: with both Hips and its child Leg
        // animated, only Hips is recorded. Children are pushed last to first, so they are popped
        // in sibling order.
        while (!pending.empty())
        {
            Transform* t = pending.back();
            pending.pop_back();
            if (std::find(animated.begin(), animated.end(), t) != animated.end())
            {
                m_AnimatedRoots.push_back(t);
                continue;
            }
            for (int i = t->GetChildCount() - 1; i >= 0; --i)
                if (Transform* child = t->GetChildPtr(i))
                    pending.push_back(child);
        }

        for (AnimationState* state : m_AnimationStates)
        {
            // Also done for states without a clip, so that every state has the same number of
            // slots as m_BoundCurves.
            state->AllocateCurves(int(keys.size()));
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            ForEachClipKey(*clip, [&](const BoundCurveKey& key, const void* curve, int keyCount) {
                // A curve with fewer than two keys is not attached to the state, although its
                // property still has a slot.
                if (keyCount < 2)
                    return;
                auto found = keys.find(key);
                if (found == keys.end())
                    return;
                const BoundCurve& bound = m_BoundCurves[size_t(found->second)];
                const int kind = bound.GetKind();
                // The kind is tested before the cast, since only these three kinds guarantee that
                // the target object is a Transform.
                if ((kind == BoundCurve::kPosition || kind == BoundCurve::kRotation || kind == BoundCurve::kScale) &&
                    !state->ShouldAnimateTransform(static_cast<Transform*>(bound.targetObject)))
                    return;
                state->SetCurve(found->second, curve);
            });
        }
    }
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~1;
}
