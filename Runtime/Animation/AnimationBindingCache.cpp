/*
 * Resolves a clip's hashed curve bindings to fields, active states or custom handlers on live
 * objects, and then reads and writes values through the result. Binding takes one of several
 * routes by custom type and class; the script and built-in routes share tables, built on first use
 * for a class, that map field-name hashes to offsets. The resulting BoundProperty holds the
 * address or handler that the read and write functions use later, without another lookup. The
 * batch writers also notify objects whose fields changed, and AnimatedTargets resets bindings
 * whose object is about to be destroyed. The module must be started before the cache can be
 * fetched, and unloading a level drops the script tables.
 */
#include "Runtime/Animation/AnimationBindingCache.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TypeTree.h"

// Describes one bindable field by the hash of its dotted name; the offset is added to a base
// address at bind time, so one entry serves many objects.
struct PropertyBindingEntry
{
    uint32_t hash;
    uint32_t offset; // from the object's start, or the managed instance's
    int32_t kind;
    int32_t classID; // what an object-reference field accepts, else -1
};

// Holds the bindable fields of one class. The entries must stay sorted, because
// LookupPropertyBinding searches them by halving.
struct PropertyBindingTable
{
    ScriptingClassPtr scriptClass = nullptr; // null for built-in classes
    int32_t classID = 0;
    std::vector<PropertyBindingEntry> entries; // sorted by hash
};

namespace
{
constexpr uint32_t kHideInInspectorFlag = 0x800000;
constexpr uint32_t kBoolLikeByteFlag = 0x100;
constexpr int kScriptAssetClass = 115;
constexpr int kManagedClassTypeCode = 0x12;

// The one cache of the module; null before StartAnimationBindingModule and after
// StopAnimationBindingModule.
AnimationBindingCache* gCache = nullptr;

// Returns 0 for a field that takes no float curve. The hidden flag is tested first, so a hidden
// float or bool is refused as well.
int GetBindablePropertyKind(const TypeTree& node)
{
    if (node.m_MetaFlag & kHideInInspectorFlag)
        return 0;
    if (node.m_Type == "float")
        return BoundProperty::kFloatField;
    if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & kBoolLikeByteFlag) != 0))
        return BoundProperty::kBoolField;
    return 0;
}

// Field names joined by "." under the top level, hashed as one text.
uint32_t FieldState(uint32_t parentState, const char* name)
{
    // A top-level name gets no leading dot: "speed" is hashed as it stands, while "x" inside
    // "offset" is hashed as "offset.x". Continuing from the parent's state avoids hashing the
    // whole path again.
    if (parentState == kinovel::kEmptyPathState)
        return kinovel::Crc32State(parentState, name);
    return kinovel::Crc32State(kinovel::Crc32State(parentState, "."), name);
}

// Gives the collector the live managed object whose field addresses are turned into offsets, with
// the size that bounds them.
struct ScriptInstance
{
    ScriptingObjectPtr instance = nullptr;
    ScriptingClassPtr klass = nullptr;
    uint32_t size = 0;
};

// Walks the type tree depth first and carries the running hash of the path. A node that is not
// bindable adds no entry of its own, but its children are still visited with its name in their
// path.
void CollectPropertyBindings(const TypeTree& node, const ScriptInstance* script, uint32_t parentState, bool topLevel,
                             std::vector<PropertyBindingEntry>& out)
{
    const uint32_t state = FieldState(parentState, node.m_Name.c_str());
    // The complement finishes the CRC-32 and is what a binding's attribute is compared with.
    // Children must continue from the unfinished state instead.
    const uint32_t hash = ~state;
    const int kind = GetBindablePropertyKind(node);
    if (script == nullptr)
    {
        if (node.m_ByteOffset != -1 && kind != 0)
            out.push_back({hash, uint32_t(node.m_ByteOffset), kind, -1});
    }
    else if (kind != 0)
    {
        // Only values inside the managed instance itself: a nested object's fields live elsewhere.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(node.m_DirectPtr) - reinterpret_cast<uintptr_t>(script->instance);
        // The subtraction is unsigned, so an address before the instance wraps to a huge number
        // and fails the same size test as one past the end.
        if (node.m_DirectPtr != nullptr && offset < script->size)
            out.push_back({hash, uint32_t(offset), kind, -1});
    }
    else if (topLevel)
    {
        // Object references are found through the scripting class instead of the tree node's
        // address, and only for fields directly on the script.
        ScriptingFieldPtr field = ScriptingClassGetField(script->klass, node.m_Name.c_str());
        ScriptingTypePtr type = field != nullptr ? ScriptingFieldGetType(field) : nullptr;
        if (type != nullptr && ScriptingTypeGetType(type) == kManagedClassTypeCode)
        {
            const int classID = GetClassIDForScriptingClass(ScriptingClassFromType(type));
            const int offset = ScriptingFieldGetOffset(field);
            // The whole pointer must fit: with 8-byte pointers and a 40-byte instance, 32 is the
            // last accepted offset. Fields whose class is the script behaviour class itself are
            // left out, as are those with no known class ID.
            if (classID != 0 && classID != -1 && classID != AnimationBindingCache::kScriptBehaviourClass && offset >= 0 &&
                uint32_t(offset) + sizeof(void*) <= script->size)
                out.push_back({hash, uint32_t(offset), BoundProperty::kObjectReferenceField, classID});
        }
    }
    for (const TypeTree& child : node.m_Children)
        CollectPropertyBindings(child, script, state, false, out);
}

// The caller owns the returned table. The object only serves as a sample of its class: what is
// kept are offsets, not addresses.
PropertyBindingTable* BuildPropertyBindingTable(int classID, Object& object, const ScriptInstance* script)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    auto* table = new PropertyBindingTable();
    table->scriptClass = script != nullptr ? script->klass : nullptr;
    table->classID = classID;
    // Starts at the root's children, so the root node's own name never becomes part of a path.
    for (const TypeTree& child : tree.m_Children)
        CollectPropertyBindings(child, script, kinovel::kEmptyPathState, true, table->entries);
    // A stable sort keeps fields with equal hashes in tree order, so a lookup finds the one that
    // comes first in the tree.
    std::stable_sort(table->entries.begin(), table->entries.end(),
                     [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) { return a.hash < b.hash; });
    table->entries.shrink_to_fit();
    return table;
}

// The base is the component for built-in classes and the managed instance for scripts, while the
// target object is the component in both cases. Returns the accepted class ID for a reference, a
// bool or float code for a value, or kNotBound.
int LookupPropertyBinding(const PropertyBindingTable& table, const kinovel::CurveBinding& binding, Object& targetObject,
                          void* base, BoundProperty& out)
{
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), binding.attribute,
                               [](const PropertyBindingEntry& e, uint32_t hash) { return e.hash < hash; });
    if (it == table.entries.end() || it->hash != binding.attribute)
    {
        out.kind = BoundProperty::kUnbound;
        return kNotBound;
    }
    out.target = static_cast<char*>(base) + it->offset;
    out.kind = it->kind;
    out.targetObject = &targetObject;
    out.acceptedClassID = it->classID;
    if (binding.isPPtrCurve == 0 && it->kind == BoundProperty::kBoolField)
        return kBoundAsBool;
    if (binding.isPPtrCurve == 0 && it->kind == BoundProperty::kFloatField)
        return kBoundAsFloat;
    if (binding.isPPtrCurve != 0 && it->kind == BoundProperty::kObjectReferenceField)
        return it->classID;
    // The field exists but the curve is of the other sort, such as a reference curve on a float
    // field. What was filled in above is undone, so the batch writers skip the binding.
    out.target = nullptr;
    out.kind = BoundProperty::kUnbound;
    out.targetObject = nullptr;
    return kNotBound;
}

// The first script behaviour whose class is or derives from the script asset's; none when the binding's
// script is no script asset.
ScriptBehaviour* FindScriptBehaviour(GameObject& gameObject, int32_t scriptInstanceID)
{
    Object* script = PPtr<Object>(InstanceID(scriptInstanceID));
    if (script == nullptr || !Object::IsDerivedFrom(script->GetClassID(), kScriptAssetClass))
        return nullptr;
    // The cast relies on the class check above. A script asset without a class matches no
    // component.
    ScriptingClassPtr wanted = static_cast<ScriptAsset*>(script)->GetClass();
    if (wanted == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), AnimationBindingCache::kScriptBehaviourClass))
            continue;
        auto* behaviour = static_cast<ScriptBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && behaviour->GetScriptClass() != nullptr &&
            ScriptingClassIsSubclassOf(behaviour->GetScriptClass(), wanted))
            return behaviour;
    }
    return nullptr;
}

// Script behaviours share one class ID, so the binding's script has to tell them apart; for other
// classes the ID is enough.
Object* FindTargetComponent(const kinovel::CurveBinding& binding, GameObject& gameObject)
{
    if (binding.classID == AnimationBindingCache::kScriptBehaviourClass)
        return FindScriptBehaviour(gameObject, binding.script);
    return gameObject.FindComponentDerivedFrom(binding.classID);
}

// The dead zone around zero makes 0.001 off, while a blended 0.5 or a negative -1 is on.
bool IsOn(float value) { return value > 0.001f || value < -0.001f; }
} // namespace

// A handler that does not override these two conversions answers with an empty string.
std::string IAnimationBinding::PropertyPathToAttributeName(Object&, const char*) const { return std::string(); }
std::string IAnimationBinding::AttributeNameToPropertyPath(const kinovel::CurveBinding&) const { return std::string(); }

AnimationBindingCache::AnimationBindingCache() : m_IsActiveHash(kinovel::Crc32("m_IsActive")) {}

// Frees the tables but not the handlers, so a registered handler must be kept alive by its owner
// for as long as bindings may call it.
AnimationBindingCache::~AnimationBindingCache()
{
    for (PropertyBindingTable*& table : m_ClassTables)
    {
        delete table;
        table = nullptr;
    }
    FreeScriptPropertyTables();
}

// Slot 0 is refused because a custom type of 0 means that a curve has no handler. Registering a
// type again replaces its handler, while the registration list keeps both pairs.
void AnimationBindingCache::RegisterBinding(int classID, int customType, IAnimationBinding* handler)
{
    if (customType <= 0 || customType >= kHandlerCount)
    {
        ZANTH_LOG_ERROR("An animation binding handler of custom type %d has no slot (1-%d).", customType, kHandlerCount - 1);
        return;
    }
    m_Registrations.push_back({classID, customType});
    m_Handlers[customType] = handler;
}

IAnimationBinding* AnimationBindingCache::GetHandler(int customType) const
{
    return customType > 0 && customType < kHandlerCount ? m_Handlers[customType] : nullptr;
}

// A BoundProperty copies what it needs from a table, so existing bindings do not point into the
// freed memory. BindScriptTarget builds a table again when it next needs one.
void AnimationBindingCache::FreeScriptPropertyTables()
{
    for (PropertyBindingTable* table : m_ScriptTables)
        delete table;
    m_ScriptTables.clear();
}

// The custom type is tested before the class, so a handler takes precedence over a field of the
// same class. Bindings to the animator class report a float but leave "out" as it was.
int AnimationBindingCache::BindFloatTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out)
{
    if (binding.customType != 0)
        return BindCustomTarget(binding, target, out);
    if (binding.classID == kScriptBehaviourClass)
        return BindScriptTarget(binding, target, out);
    if (binding.classID == kinovel::CurveBinding::kAnimatorClass)
        return kBoundAsFloat; // such curves feed the animator's parameters
    if (binding.classID != kGameObjectClass)
        return BindBuiltinTarget(binding, target, out);
    // The animator's own game object is never switched off by its curves.
    if (binding.attribute != m_IsActiveHash || binding.path == 0)
        return kNotBound;
    // There is no address to write: the value goes through SetActive, so a null target pointer is
    // normal for this kind.
    out.target = nullptr;
    out.kind = BoundProperty::kGameObjectActive;
    out.targetObject = target.GetGameObjectPtr();
    return out.targetObject != nullptr ? kBoundAsBool : kNotBound;
}

// CollectPropertyBindings records reference fields only for scripts, so built-in classes can take
// references only through a custom handler.
int AnimationBindingCache::BindObjectReferenceTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out)
{
    if (binding.customType != 0)
        return BindCustomTarget(binding, target, out);
    if (binding.classID == kScriptBehaviourClass)
        return BindScriptTarget(binding, target, out);
    return kNotBound;
}

int AnimationBindingCache::BindCustomTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out)
{
    // Custom types come from clips: one past the handler table binds nothing.
    if (binding.customType >= kHandlerCount)
    {
        ZANTH_LOG_ERROR("An animation curve names the custom binding type %d, past the last (%d); it stays unbound.",
                        int(binding.customType), kHandlerCount - 1);
        return kNotBound;
    }
    IAnimationBinding* handler = m_Handlers[binding.customType];
    GameObject* gameObject = target.GetGameObjectPtr();
    // An unregistered type, a missing game object and a missing component all end here as an
    // unbound curve.
    Object* component = handler != nullptr && gameObject != nullptr ? FindTargetComponent(binding, *gameObject) : nullptr;
    if (component == nullptr)
        return kNotBound;
    // The handler fills a local copy, so a refusal leaves the caller's "out" untouched. It can
    // rely on the kind, handler and target object being set before it is called.
    BoundProperty prepared;
    // The read and write functions reach the handler through the default case of their switch, so
    // custom type numbers must not coincide with the built-in kinds handled there.
    prepared.kind = binding.customType;
    prepared.handler = handler;
    prepared.targetObject = component;
    const int result = handler->BindTarget(*component, binding, prepared);
    if (result == kNotBound)
        return kNotBound;
    out = prepared;
    return result;
}

int AnimationBindingCache::BindScriptTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    ScriptBehaviour* behaviour = gameObject != nullptr ? FindScriptBehaviour(*gameObject, binding.script) : nullptr;
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    // A behaviour without a managed instance has no fields to address, so the curve stays unbound.
    if (instance == nullptr)
    {
        out.kind = BoundProperty::kUnbound;
        return kNotBound;
    }
    ScriptingClassPtr klass = behaviour->GetScriptClass();
    PropertyBindingTable* table = nullptr;
    for (PropertyBindingTable* candidate : m_ScriptTables)
        if (candidate->scriptClass == klass)
            table = candidate;
    if (table == nullptr)
    {
        ScriptInstance script{instance, ScriptingObjectGetClass(instance), 0};
        // A negative size becomes 0 instead of wrapping to a huge unsigned number, which would
        // make the collector's bounds test pass for nearly any address.
        script.size = uint32_t(std::max(0, ScriptingClassGetInstanceSize(script.klass)));
        table = BuildPropertyBindingTable(kScriptBehaviourClass, *behaviour, &script);
        // The search above compares with the behaviour's script class, while the builder stored
        // the instance's class. Keying the table by the former lets the next lookup find it.
        table->scriptClass = klass;
        m_ScriptTables.push_back(table);
    }
    // Values are written into the managed instance, but notifications go to the behaviour that
    // owns it.
    return LookupPropertyBinding(*table, binding, *behaviour, instance, out);
}

int AnimationBindingCache::BindBuiltinTarget(const kinovel::CurveBinding& binding, Transform& target, BoundProperty& out)
{
    // Class ids come from clips: one past the class table binds nothing.
    if (binding.classID >= kClassTableSize)
    {
        ZANTH_LOG_ERROR("An animation curve names the class id %d, past the last bindable class (%d); it stays unbound.",
                        int(binding.classID), kClassTableSize - 1);
        return kNotBound;
    }
    GameObject* gameObject = target.GetGameObjectPtr();
    Object* component = gameObject != nullptr ? gameObject->FindComponentDerivedFrom(binding.classID) : nullptr;
    if (component == nullptr)
        return kNotBound;
    // The table of the component's own class: a table of the binding's (base) class built from another
    // subclass would give that subclass's offsets.
    const int classID = component->GetClassID();
    // The component may be of a subclass whose ID lies beyond the table even though the binding's
    // own ID passed the first check.
    if (classID < 0 || classID >= kClassTableSize)
        return kNotBound;
    // Taken by reference, so a newly built table is stored in its slot. It is reused for later
    // components of that class until the cache is destroyed.
    PropertyBindingTable*& table = m_ClassTables[classID];
    if (table == nullptr)
        table = BuildPropertyBindingTable(classID, *component, nullptr);
    return LookupPropertyBinding(*table, binding, *component, component, out);
}

AnimationBindingCache* GetAnimationBindingCache() { return gCache; }

namespace
{
// A plain function, so that the callback can be registered and unregistered by address; the cache
// itself is looked up when it runs.
void FreeScriptPropertyTables()
{
    if (gCache != nullptr)
        gCache->FreeScriptPropertyTables();
}
} // namespace

void StartAnimationBindingModule()
{
    // A second start does nothing, which keeps the callback from being registered twice.
    if (gCache != nullptr)
        return;
    gCache = new AnimationBindingCache();
    GlobalCallbacks::Get().levelUnloaded.Register(&FreeScriptPropertyTables);
}

void StopAnimationBindingModule()
{
    GlobalCallbacks::Get().levelUnloaded.Unregister(&FreeScriptPropertyTables);
    delete gCache;
    gCache = nullptr;
}

// Gives bools and active states as 0 or 1, matching what WriteFloatValue accepts. A binding with
// neither a known kind nor a handler reads as 0. The target must be alive, since its address is
// used directly.
float ReadFloatValue(const BoundProperty& bound)
{
    switch (bound.kind)
    {
    case BoundProperty::kGameObjectActive: return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    case BoundProperty::kBoolField: return *static_cast<const uint8_t*>(bound.target) != 0 ? 1.0f : 0.0f;
    case BoundProperty::kFloatField: return *static_cast<const float*>(bound.target);
    default: return bound.handler != nullptr ? bound.handler->ReadFloat(bound) : 0.0f;
    }
}

// Returns 1 only when a field in memory changed, which makes WriteValues notify the owner.
// SetActive and handler writes return 0, so no notification follows from them.
int WriteFloatValue(const BoundProperty& bound, float value)
{
    switch (bound.kind)
    {
    case BoundProperty::kGameObjectActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(IsOn(value));
        return 0;
    case BoundProperty::kBoolField:
    {
        auto& byte = *static_cast<uint8_t*>(bound.target);
        const uint8_t on = IsOn(value) ? 1 : 0;
        // Compares the stored byte with exactly 0 or 1: a byte of 5 written as on becomes 1 and
        // counts as changed.
        const bool changed = byte != on;
        byte = on;
        return changed ? 1 : 0;
    }
    case BoundProperty::kFloatField:
    {
        auto& field = *static_cast<float*>(bound.target);
        // A NaN differs from everything, itself included, so writing one counts as a change each
        // time.
        const bool changed = field != value;
        field = value;
        return changed ? 1 : 0;
    }
    default:
        if (bound.handler != nullptr)
            bound.handler->WriteFloat(bound, value);
        return 0;
    }
}

// Answers with an instance ID instead of a pointer; a binding that is no reference field and has
// no handler gives 0.
int32_t ReadObjectReferenceValue(const BoundProperty& bound)
{
    if (bound.kind == BoundProperty::kObjectReferenceField)
        return ScriptingObjectGetInstanceID(*static_cast<ScriptingObjectPtr*>(bound.target));
    return bound.handler != nullptr ? bound.handler->ReadObjectReference(bound) : 0;
}

int WriteObjectReferenceValue(const BoundProperty& bound, int32_t instanceID)
{
    if (bound.kind != BoundProperty::kObjectReferenceField)
    {
        if (bound.handler != nullptr)
            bound.handler->WriteObjectReference(bound, instanceID);
        return 0;
    }
    // A referenced object of another class than the field holds would break the script's typing.
    Object* object = PPtr<Object>(InstanceID(instanceID));
    // An object of the wrong class is written as null instead of being skipped, so the field loses
    // its old reference. A negative accepted class turns the test off.
    if (object != nullptr && bound.acceptedClassID >= 0 && !Object::IsDerivedFrom(object->GetClassID(), bound.acceptedClassID))
        object = nullptr;
    ScriptingObjectPtr wrapper = object != nullptr ? ObjectToScriptingObject(object) : nullptr;
    auto& field = *static_cast<ScriptingObjectPtr*>(bound.target);
    const bool changed = field != wrapper;
    field = wrapper;
    return changed ? 1 : 0;
}

void NotifyAnimatedObject(Object& object) { object.AwakeFromLoad(kAwakeFromLoadAnimated); }

namespace
{
// Joins consecutive changes to one object into a single notification. Targets A, A, B notify A
// once and then B, while A, B, A notify A twice, so callers gain by keeping an object's bindings
// together.
template<class T, class Write>
void WriteValues(const BoundProperty* targets, uint32_t count, const T* values, Write write)
{
    // By instance id: a script told of one change may destroy the next object.
    InstanceID pending = 0;
    // Looks the object up again at the moment of the call; if it has been destroyed meanwhile, the
    // lookup gives null and nothing is notified.
    auto notify = [&pending] {
        if (Object* object = Object::IDToPointerNoLock(pending))
            NotifyAnimatedObject(*object);
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundProperty& bound = targets[i];
        // Entries without a target are skipped before the write, and a write that changed nothing
        // does not make its object pending.
        if (bound.kind == BoundProperty::kUnbound || bound.targetObject == nullptr || write(bound, values[i]) == 0)
            continue;
        // The previous object is told only once a different one has changed, so its notification
        // comes after the first write to the next object.
        if (pending != 0 && pending != bound.targetObject->GetInstanceID())
            notify();
        pending = bound.targetObject->GetInstanceID();
    }
    // The last changed object has no successor to trigger its notification.
    if (pending != 0)
        notify();
}
} // namespace

// The two arrays run in parallel and must both hold "count" elements; value i goes to target i.
void WriteFloatValues(const BoundProperty* targets, uint32_t count, const float* values)
{
    WriteValues(targets, count, values, &WriteFloatValue);
}

void WriteObjectReferenceValues(const BoundProperty* targets, uint32_t count, const int32_t* values)
{
    WriteValues(targets, count, values, &WriteObjectReferenceValue);
}

// Registers for the destruction of every object in the three lists as they stand now, so it has to
// be called again after they are refilled. The HasEvent test keeps an object with several curves
// from being registered more than once, which matches the single removal in Unwatch.
void AnimatedTargets::Watch()
{
    Unwatch();
    auto watch = [this](Object* object) {
        if (object == nullptr || object->HasEvent(&OnTargetEvent, this))
            return;
        object->AddEvent(&OnTargetEvent, this);
        m_Watched.push_back(object);
    };
    for (const BoundProperty& bound : floats)
        watch(bound.targetObject);
    for (const BoundProperty& bound : references)
        watch(bound.targetObject);
    for (Transform* transform : transforms)
        watch(transform);
}

// Relies on m_Watched holding live objects only, which OnTargetEvent ensures by taking out those
// about to be destroyed. The registrations carry this object's address, so they must be removed
// before it goes away or moves.
void AnimatedTargets::Unwatch()
{
    for (Object* object : m_Watched)
        object->RemoveEvent(&OnTargetEvent, this);
    m_Watched.clear();
}

// Resets matching entries in place instead of erasing them, so the other entries keep their
// positions and stay in step with value arrays indexed the same way. Events other than the coming
// destruction are ignored.
void AnimatedTargets::OnTargetEvent(void* userData, Object* object, int kind)
{
    if (kind != kObjectWillDestroy)
        return;
    auto& self = *static_cast<AnimatedTargets*>(userData);
    for (std::vector<BoundProperty>* list : {&self.floats, &self.references})
        for (BoundProperty& bound : *list)
            if (bound.targetObject == object)
                bound = BoundProperty();
    for (Transform*& transform : self.transforms)
        if (transform != nullptr && static_cast<Object*>(transform) == object)
            transform = nullptr;
    // Forgets the object, so that a later Unwatch does not call RemoveEvent on freed memory.
    self.m_Watched.erase(std::remove(self.m_Watched.begin(), self.m_Watched.end(), object), self.m_Watched.end());
}
