#pragma once

// Where each animated value of an animator goes: a curve binding of a clip, resolved against the
// transform its path names, becomes a bound property (a field's address, or a handler that writes it),
// and the value accessors read and write through it.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Kinovel/ClipBindings.h"

class IAnimationBinding;
class Object;
class Transform;
struct PropertyBindingTable;

// Results of binding: bool-like targets (written as a zero test), float targets; a small non-negative
// number is the class id an object-reference target accepts; -1 is unbound.
constexpr int kBoundAsBool = 100001;
constexpr int kBoundAsFloat = 100002;
constexpr int kNotBound = -1;

struct BoundProperty
{
    enum Kind
    {
        kUnbound = 0,
        kPosition = 1,
        kRotation = 2,
        kScale = 3,
        kFloatField = 5,
        kBoolField = 6,
        kGameObjectActive = 7,
        kObjectReferenceField = 9,
        kFirstCustomType = 20,
    };

    // The value's address, or a handler's own word (a material or blend-shape index).
    void* target = nullptr;
    int32_t kind = kUnbound;
    IAnimationBinding* handler = nullptr;
    // The component or game object owning the value: destroy notices and change notices go to it.
    Object* targetObject = nullptr;
    // For object-reference fields: the class a referenced object must derive from.
    int32_t acceptedClassID = -1;

    uintptr_t Word() const { return reinterpret_cast<uintptr_t>(target); }
    void SetWord(uintptr_t word) { target = reinterpret_cast<void*>(word); }
};

// A property family served by code of its own (renderer materials, sprites, blend shapes, a behaviour's
// enabled flag), chosen by the binding's custom type.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float ReadFloat(const BoundProperty& bound) const = 0;
    virtual void WriteFloat(const BoundProperty& bound, float value) const = 0;
    virtual void WriteObjectReference(const BoundProperty& bound, int32_t instanceID) const = 0;
    virtual int32_t ReadObjectReference(const BoundProperty& bound) const = 0;
    // Whether the handler serves the property name; it may set the binding's attribute.
    virtual bool ParseAttributeName(const char* name, bool isPPtrCurve, kinovel::CurveBinding& binding) const = 0;
    // The value kind of the target, or -1 when it cannot be bound.
    virtual int BindTarget(Object& target, const kinovel::CurveBinding& binding, BoundProperty& bound) const = 0;
    virtual std::string PropertyPathToAttributeName(Object& target, const char* propertyPath) const;
    virtual std::string AttributeNameToPropertyPath(const kinovel::CurveBinding& binding) const;
};

class AnimationBindingCache
{
public:
    static constexpr int kClassTableSize = 236;
    static constexpr int kHandlerCount = 25;
    static constexpr uint16_t kGameObjectClass = 1;
    static constexpr uint16_t kScriptBehaviourClass = 114;

    AnimationBindingCache();
    ~AnimationBindingCache();

    // Later registrations of a slot replace the handler; custom types past the table are refused.
    void RegisterBinding(int classID, int customType, IAnimationBinding* handler);
    IAnimationBinding* GetHandler(int customType) const;

    int BindFloatTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out);
    int BindObjectReferenceTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out);

    // Script tables die with their classes (when scripts reload); built-in tables live on.
    void FreeScriptPropertyTables();

private:
    int BindCustomTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out);
    int BindScriptTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out);
    int BindBuiltinTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out);

    std::vector<std::pair<int, int>> m_Registrations;
    IAnimationBinding* m_Handlers[kHandlerCount] = {};
    PropertyBindingTable* m_ClassTables[kClassTableSize] = {};
    std::vector<PropertyBindingTable*> m_ScriptTables;
    uint32_t m_IsActiveHash = 0;
};

// Null before the animation module starts and after it stops.
AnimationBindingCache* GetAnimationBindingCache();
void StartAnimationBindingModule();
void StopAnimationBindingModule();

float ReadFloatValue(const BoundProperty& bound);
// 1 when the stored value changed (fields only; handlers and activity never report one).
int WriteFloatValue(const BoundProperty& bound, float value);
int32_t ReadObjectReferenceValue(const BoundProperty& bound);
int WriteObjectReferenceValue(const BoundProperty& bound, int32_t instanceID);
// Tells the object that animation changed its values.
void NotifyAnimatedObject(Object& object);

// The write-back of one animator's float and object-reference values: the i-th target takes value i;
// each object is told once per run of consecutive changed targets.
void WriteFloatValues(const BoundProperty* targets, uint32_t count, const float* values);
void WriteObjectReferenceValues(const BoundProperty* targets, uint32_t count, const int32_t* values);

// One animator's bound targets, watched: an object being destroyed has every target it owns zeroed (and
// its transform slots cleared), so the write-back skips them from then on.
struct AnimatedTargets
{
    std::vector<BoundProperty> floats;
    std::vector<BoundProperty> references;
    std::vector<Transform*> transforms; // per transform binding, null when unbound

    AnimatedTargets() = default;
    AnimatedTargets(const AnimatedTargets&) = delete;
    AnimatedTargets& operator=(const AnimatedTargets&) = delete;
    ~AnimatedTargets() { Unwatch(); }

    // One destroy callback on each target object.
    void Watch();
    void Unwatch();

private:
    static void OnTargetEvent(void* userData, Object* object, int kind);
    std::vector<Object*> m_Watched;
};
