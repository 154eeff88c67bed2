// The property families that animation curves reach through handlers: blend-shape weights, renderer
// material slots and material properties, sprites, and a script behaviour's enabled flag.

#include "Runtime/Animation/AnimationBindingHandlers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// Connects curve property names to blend-shape weights, material slots, material properties,
// sprites and enabled flags. Work runs in stages: ParseAttributeName packs a name into the
// binding's 32-bit attribute, BindTarget checks or converts that attribute and returns a value
// kind or an accepted class id, and the read and write methods use the word left in the
// BoundProperty. The handlers keep no state of their own, so one instance of each can serve many
// bindings. Reads and writes cast targetObject without a check, so whoever binds must have filled
// it with an object of the class the handler is registered for.
constexpr int kMaterialClass = 21;
constexpr int kSpriteClass = 213;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
// Curves interpolate, so a flag is tested with a small dead zone instead of against exact zero:
// 0.0005 counts as off, while 0.5 and -0.5 both count as on.
bool IsOn(float value) { return value > 0.001f || value < -0.001f; }

// Float handlers have no object references, and the other way round.
class FloatOnlyBinding : public IAnimationBinding
{
public:
    void WriteObjectReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadObjectReference(const BoundProperty&) const override { return 0; }
};

class ReferenceOnlyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundProperty&) const override { return 0; }
    void WriteFloat(const BoundProperty&, float) const override {}
};

// The bound word is a channel index into the mesh the renderer had at binding time. Names are
// matched once, in BindTarget, so reads and writes need no lookup; after the mesh is exchanged the
// index stays as it was until the curve is bound again.
class BlendshapePropertyBinding : public FloatOnlyBinding
{
public:
    static constexpr const char* kPrefix = "blendShape.";
    static constexpr const char* kWeightsPrefix = "m_BlendShapeWeights.Array.data[";

    float ReadFloat(const BoundProperty& bound) const override
    {
        return static_cast<SkinnedMeshRenderer*>(bound.targetObject)->GetBlendShapeWeight(int(bound.Word()));
    }
    void WriteFloat(const BoundProperty& bound, float value) const override
    {
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(int(bound.Word()), value);
    }
    bool ParseAttributeName(const char* name, bool isPPtrCurve, kinovel::CurveBinding& binding) const override
    {
        if (isPPtrCurve || !StartsWith(name, kPrefix))
            return false;
        // The hash covers just the part after the prefix: "blendShape.Smile" stores the CRC of
        // "Smile", the same value BindTarget computes from a channel of that name.
        binding.attribute = kinovel::Crc32(name + std::strlen(kPrefix));
        return true;
    }
    int BindTarget(Object& target, const kinovel::CurveBinding& binding, BoundProperty& bound) const override
    {
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        // Without a mesh there are no channels to match, so the curve stays unbound.
        if (mesh == nullptr)
            return kNotBound;
        const auto& channels = mesh->GetBlendShapeData().channels;
        // The first channel whose name hashes to the attribute wins; a later channel with the same
        // name cannot be reached.
        for (size_t i = 0; i < channels.size(); ++i)
            if (kinovel::Crc32(channels[i].name) == binding.attribute)
            {
                bound.SetWord(i);
                return kBoundAsFloat;
            }
        return kNotBound;
    }
    // Turns an indexed path into a name: "m_BlendShapeWeights.Array.data[2]" becomes "blendShape."
    // plus the name of channel 2. An empty string means that the path is not a blend-shape weight
    // or that no such channel exists.
    std::string PropertyPathToAttributeName(Object& target, const char* path) const override
    {
        if (!StartsWith(path, kWeightsPrefix) || !target.IsDerivedFrom<SkinnedMeshRenderer>())
            return std::string();
        // strtol stops at the closing bracket, so the rest of the path needs no trimming.
        const long index = std::strtol(path + std::strlen(kWeightsPrefix), nullptr, 10);
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        if (mesh == nullptr || index < 0 || size_t(index) >= mesh->GetBlendShapeData().channels.size())
            return std::string();
        return kPrefix + mesh->GetBlendShapeData().channels[size_t(index)].name;
    }
    std::string AttributeNameToPropertyPath(const kinovel::CurveBinding& binding) const override
    {
        return kWeightsPrefix + std::to_string(binding.attribute) + "]";
    }
};

// A renderer's material slots.
class RendererAnimationBinding : public ReferenceOnlyBinding
{
public:
    static constexpr const char* kPrefix = "m_Materials.Array.data[";

    // Slot number and class are tested at each write, because BindTarget takes the slot number as
    // it comes and the renderer's material count may differ by now. An ID that resolves to no
    // object passes the class test and is still handed to SetMaterial; an object of another class
    // leaves the slot unchanged.
    void WriteObjectReference(const BoundProperty& bound, int32_t instanceID) const override
    {
        auto& renderer = *static_cast<Renderer*>(bound.targetObject);
        Object* object = PPtr<Object>(InstanceID(instanceID));
        if (bound.Word() >= uintptr_t(renderer.GetMaterialCount()) || (object != nullptr && !object->IsDerivedFrom<Material>()))
            return;
        renderer.SetMaterial(PPtr<Material>(InstanceID(instanceID)), int(bound.Word()));
    }
    int32_t ReadObjectReference(const BoundProperty& bound) const override
    {
        auto& renderer = *static_cast<Renderer*>(bound.targetObject);
        return bound.Word() < uintptr_t(renderer.GetMaterialCount()) ? renderer.GetMaterial(int(bound.Word())).GetInstanceID() : 0;
    }
    bool ParseAttributeName(const char* name, bool isPPtrCurve, kinovel::CurveBinding& binding) const override
    {
        if (!isPPtrCurve || !StartsWith(name, kPrefix) || std::strchr(name, ']') == nullptr)
            return false;
        // The attribute is the slot number itself, not a hash: "m_Materials.Array.data[2]" stores
        // 2.
        binding.attribute = uint32_t(std::strtoul(name + std::strlen(kPrefix), nullptr, 10));
        return true;
    }
    int BindTarget(Object&, const kinovel::CurveBinding& binding, BoundProperty& bound) const override
    {
        // The slot is not compared with the material count here; a slot past the end reads as 0
        // and ignores writes.
        bound.SetWord(binding.attribute);
        return kMaterialClass;
    }
};

// A property of a renderer's materials, written into the renderer's own property block so that the
// shared materials stay as they are.
class RendererMaterialAnimationBinding : public FloatOnlyBinding
{
public:
    static constexpr const char* kPrefix = "material.";
    // Attribute and bound word share one layout: 28 bits of name, 2 bits of component, 2 bits of
    // kind. The low bits hold a name hash in the attribute and a property id in the bound word;
    // the top four bits are equal in both. For the blue part of a color they are 0x60000000, kind
    // 1 shifted by 30 plus component 2 shifted by 28.
    static constexpr uint32_t kNameMask = 0x0FFFFFFF;
    static constexpr uint32_t kComponentShift = 28;
    static constexpr uint32_t kKindShift = 30;
    enum Kind : uint32_t
    {
        kVector = 0,
        kColor = 1,
        kFloat = 2,
    };

    static int Id(uint32_t attribute) { return int(attribute & kNameMask); }
    static int Component(uint32_t attribute) { return int((attribute >> kComponentShift) & 3); }
    static uint32_t KindOf(uint32_t attribute) { return attribute >> kKindShift; }

    // The renderer's own property block is asked first, since that is where WriteFloat puts
    // animated values. If it lacks the property, the materials supply the value, and 0 is returned
    // when none of them has it.
    float ReadFloat(const BoundProperty& bound) const override
    {
        auto& renderer = *static_cast<Renderer*>(bound.targetObject);
        const uint32_t attribute = uint32_t(bound.Word());
        const int id = Id(attribute);
        if (const MaterialPropertyBlock* block = renderer.GetCustomProperties())
        {
            float color[4];
            if (KindOf(attribute) == kFloat)
            {
                if (const float* value = block->FindFloat(id))
                    return *value;
            }
            else if (KindOf(attribute) == kColor)
            {
                if (block->GetColor(id, color))
                    return color[Component(attribute)];
            }
            else if (const float* vector = block->FindVector(id))
                return vector[Component(attribute)];
        }
        // The first material in slot order that has the property decides; later ones are not
        // consulted even if their values differ.
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        {
            Material* material = renderer.GetMaterial(i);
            if (material == nullptr || !material->HasProperty(id))
                continue;
            if (KindOf(attribute) == kFloat)
                return material->GetFloat(id);
            // Vectors also go through the color accessor here, with x, y, z and w arriving as r,
            // g, b and a.
            const ColorRGBAf color = material->GetColor(id);
            const float components[4] = {color.r, color.g, color.b, color.a};
            return components[Component(attribute)];
        }
        return 0;
    }
    void WriteFloat(const BoundProperty& bound, float value) const override
    {
        auto& renderer = *static_cast<Renderer*>(bound.targetObject);
        const uint32_t attribute = uint32_t(bound.Word());
        MaterialPropertyBlock& block = renderer.GetOrCreateCustomProperties();
        if (KindOf(attribute) == kFloat)
            block.ReplacePropertyFloat(Id(attribute), value);
        else if (KindOf(attribute) == kColor)
            block.ReplacePropertyColorComponent(Id(attribute), value, 4, Component(attribute));
        else
        {
            // ReplacePropertyComponent is given a raw 32-bit word, so the float's bits are copied
            // unchanged rather than converted to an integer.
            uint32_t word;
            std::memcpy(&word, &value, sizeof(word));
            block.ReplacePropertyComponent(Id(attribute), word, 4, Component(attribute));
        }
        // Has to follow the write, so that the hash is computed with the new value in the block.
        renderer.ComputeCustomPropertiesHash();
    }
    bool ParseAttributeName(const char* name, bool isPPtrCurve, kinovel::CurveBinding& binding) const override
    {
        if (isPPtrCurve || !StartsWith(name, kPrefix))
            return false;
        const std::string rest(name + std::strlen(kPrefix));
        const size_t dot = rest.find('.');
        if (dot == std::string::npos)
        {
            // A name without a dot is a plain float: "material._Glossiness" gives the hash of
            // "_Glossiness" with 0x80000000 set.
            binding.attribute = FastPropertyName::HashName(rest.c_str()) | (kFloat << kKindShift);
            return true;
        }
        // Exactly one letter must follow the first dot. "_Color.r" has its dot at 6 and a length
        // of 8 and passes; "_Color.rg" has a length of 9 and is refused.
        if (dot + 2 != rest.size())
            return false;
        uint32_t kind = kVector, component = 0;
        switch (rest[dot + 1])
        {
        case 'r': kind = kColor, component = 0; break;
        case 'g': kind = kColor, component = 1; break;
        case 'b': kind = kColor, component = 2; break;
        case 'a': kind = kColor, component = 3; break;
        case 'x': component = 0; break;
        case 'y': component = 1; break;
        case 'z': component = 2; break;
        case 'w': component = 3; break;
        default: return false;
        }
        // The three fields stay apart only while the name hash keeps within the low 28 bits.
        binding.attribute = FastPropertyName::HashName(rest.substr(0, dot).c_str()) | (component << kComponentShift) | (kind << kKindShift);
        return true;
    }
    int BindTarget(Object&, const kinovel::CurveBinding& binding, BoundProperty& bound) const override
    {
        // Trades the name hash for the property id, so that reads and writes need no name lookup.
        // A negative id leaves the curve unbound, and an id wider than 28 bits would spill into
        // the component and kind.
        const int id = FastPropertyName::FindByNameHash(binding.attribute & kNameMask);
        if (id < 0 || uint32_t(id) > kNameMask)
            return kNotBound;
        bound.SetWord(uint32_t(id) | (binding.attribute & ~kNameMask));
        return kBoundAsFloat;
    }
};

class SpriteRendererAnimationBinding : public ReferenceOnlyBinding
{
public:
    void WriteObjectReference(const BoundProperty& bound, int32_t instanceID) const override
    {
        Object* object = PPtr<Object>(InstanceID(instanceID));
        // An object that is not a sprite leaves the current sprite in place, while an ID that
        // resolves to nothing goes through to SetSprite.
        if (object != nullptr && !Object::IsDerivedFrom(object->GetClassID(), kSpriteClass))
            return;
        static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(PPtr<Sprite>(InstanceID(instanceID)));
    }
    int32_t ReadObjectReference(const BoundProperty& bound) const override
    {
        return static_cast<SpriteRenderer*>(bound.targetObject)->GetSpritePPtr().GetInstanceID();
    }
    bool ParseAttributeName(const char* name, bool isPPtrCurve, kinovel::CurveBinding& binding) const override
    {
        if (!isPPtrCurve || std::strcmp(name, "m_Sprite") != 0)
            return false;
        // This handler serves a single property, so there is nothing to tell apart and the
        // attribute is a fixed 0.
        binding.attribute = 0;
        return true;
    }
    int BindTarget(Object&, const kinovel::CurveBinding&, BoundProperty&) const override { return kSpriteClass; }
};

class ScriptBehaviourPropertyBinding : public FloatOnlyBinding
{
public:
    float ReadFloat(const BoundProperty& bound) const override
    {
        return static_cast<Behaviour*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
    }
    void WriteFloat(const BoundProperty& bound, float value) const override
    {
        auto& behaviour = *static_cast<Behaviour*>(bound.targetObject);
        // SetEnabled is called only when the flag really changes: a curve that stays at 1 over
        // many updates enables the behaviour once.
        if (behaviour.GetEnabled() != IsOn(value))
            behaviour.SetEnabled(IsOn(value));
    }
    bool ParseAttributeName(const char* name, bool isPPtrCurve, kinovel::CurveBinding& binding) const override
    {
        if (isPPtrCurve || std::strcmp(name, "m_Enabled") != 0)
            return false;
        binding.attribute = kinovel::Crc32(name);
        return true;
    }
    int BindTarget(Object&, const kinovel::CurveBinding&, BoundProperty&) const override { return kBoundAsBool; }
};

// The cache is given plain pointers to these objects, so they have static storage rather than
// living inside the registering function.
BlendshapePropertyBinding gBlendshapes;
RendererAnimationBinding gMaterialSlots;
RendererMaterialAnimationBinding gMaterialProperties;
SpriteRendererAnimationBinding gSprites;
ScriptBehaviourPropertyBinding gBehaviourEnabled;
} // namespace

// Renderer appears twice because slots and material properties are separate custom types on one
// class. The types run from 20 to 24 and the cache's kHandlerCount is 25, so a further type needs
// a larger table there.
void RegisterAnimationBindingHandlers(AnimationBindingCache& cache)
{
    cache.RegisterBinding(ClassID(SkinnedMeshRenderer), kBlendShapeBinding, &gBlendshapes);
    cache.RegisterBinding(ClassID(Renderer), kMaterialSlotBinding, &gMaterialSlots);
    cache.RegisterBinding(ClassID(Renderer), kMaterialPropertyBinding, &gMaterialProperties);
    cache.RegisterBinding(ClassID(SpriteRenderer), kSpriteBinding, &gSprites);
    cache.RegisterBinding(AnimationBindingCache::kScriptBehaviourClass, kBehaviourEnabledBinding, &gBehaviourEnabled);
}
