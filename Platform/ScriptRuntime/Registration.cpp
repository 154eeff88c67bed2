/*
 * Builds the runtime's description of a class from the calls a registration function makes.
 * BeginClass creates the record, the builder fills it through AddField, AddMethod and
 * AddAttribute, and EndClass derives what depends on the whole class: virtual table, interface
 * maps and inherited finalizer. EndClass reads the finished tables of the parent and the
 * interfaces, so those classes must have ended first.
 */
#include "Platform/ScriptRuntime/Registration.h"

#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"

namespace Script
{
namespace
{
// Parameter classes are compared by address and return types not at all, so two methods that
// differ only in what they return count as the same.
bool SameSignature(const Method* a, const Method* b)
{
    if (strcmp(a->name, b->name) != 0 || a->parameters.size() != b->parameters.size())
        return false;
    for (size_t i = 0; i < a->parameters.size(); ++i)
        if (a->parameters[i] != b->parameters[i])
            return false;
    return true;
}

// The class's implementation of an interface method: the first method of the same signature up the
// class chain.
const Method* FindImplementation(const Class* klass, const Method* interfaceMethod)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
        for (const Method* method : c->methods)
            if (!(method->flags & kMethodStatic) && SameSignature(method, interfaceMethod))
                return method;
    return nullptr;
}

void BuildVirtualTable(Class* klass)
{
    // Starting from a copy of the parent's table keeps slot numbers equal down the chain. With A
    // in slot 0 and B in slot 1 of the parent, a class that overrides B and adds C replaces slot 1
    // and appends C as slot 2.
    if (klass->parent != nullptr && !(klass->flags & kClassInterface))
        klass->vtable = klass->parent->vtable;
    for (Method* method : klass->methods)
    {
        if (!(method->flags & kMethodVirtual))
            continue;
        // The search also covers slots appended by earlier passes, so a second virtual of the same
        // signature in one class takes over the first one's slot.
        for (size_t slot = 0; slot < klass->vtable.size() && method->slot < 0; ++slot)
            if (SameSignature(klass->vtable[slot], method))
                method->slot = int(slot);
        if (method->slot < 0)
        {
            method->slot = int(klass->vtable.size());
            klass->vtable.push_back(method);
        }
        else
            klass->vtable[method->slot] = method;
    }
}

// Entry i of a map answers slot i of the interface's virtual table, and is null where the class
// chain has no match.
void AddInterfaceMap(Class* klass, Class* interface)
{
    for (InterfaceMap* map : klass->interfaceMaps)
        if (map->interface == interface)
        {
            // Implemented again lower down: the most derived class's methods win.
            for (size_t i = 0; i < interface->vtable.size(); ++i)
                if (const Method* m = FindImplementation(klass, interface->vtable[i]))
                    map->methods[i] = m;
            return;
        }
    InterfaceMap* map = ZANTH_NEW(InterfaceMap, kMemScriptRuntime)();
    map->interface = interface;
    for (const Method* interfaceMethod : interface->vtable)
        map->methods.push_back(FindImplementation(klass, interfaceMethod));
    klass->interfaceMaps.push_back(map);
}
} // namespace

namespace Detail
{
Class* BeginClass(Image* image, uint32_t size, bool valueType, bool isEnum, Class* defaultParent)
{
    Class* klass = ZANTH_NEW(Class, kMemScriptRuntime)();
    klass->image = image;
    klass->parent = defaultParent;
    klass->valueType = valueType;
    klass->isEnum = isEnum;
    klass->type.klass = klass;
    klass->type.code = valueType ? kTypeValueType : kTypeClass;
    if (valueType)
    {
        klass->valueSize = size;
        // A value type's C++ size has no object header, so its boxed form adds one: 12 bytes of
        // value take kObjectHeaderSize + 12.
        klass->instanceSize = kObjectHeaderSize + size;
    }
    else
        klass->instanceSize = size < kObjectHeaderSize ? kObjectHeaderSize : size;
    return klass;
}

void EndClass(Class* klass)
{
    if (klass->valueType && klass->isEnum)
    {
        klass->hasReferences = false;
        if (klass->elementClass != nullptr)
            klass->type.code = kTypeValueType;
    }
    // AllocateObject looks only at the object's own class for a finalizer, so an inherited one has
    // to be copied down.
    if (klass->finalizer == nullptr && klass->parent != nullptr)
        klass->finalizer = klass->parent->finalizer;
    // Must precede the interface maps, which read this class's slots.
    BuildVirtualTable(klass);
    if (!(klass->flags & kClassInterface))
    {
        if (klass->parent != nullptr)
            for (InterfaceMap* inherited : klass->parent->interfaceMaps)
            {
                // Each class gets its own copy, since its overrides must not change the parent's
                // map. Copies come before the class's own interfaces, so that AddInterfaceMap
                // finds and updates an inherited map instead of adding a second.
                InterfaceMap* map = ZANTH_NEW(InterfaceMap, kMemScriptRuntime)();
                map->interface = inherited->interface;
                map->methods = inherited->methods;
                // A virtual implementation answers through this class's slot: an override here wins.
                for (const Method*& method : map->methods)
                    if (method != nullptr && method->slot >= 0 && !(method->klass->flags & kClassInterface) &&
                        size_t(method->slot) < klass->vtable.size())
                        method = klass->vtable[size_t(method->slot)];
                klass->interfaceMaps.push_back(map);
            }
        for (Class* interface : klass->interfaces)
            if (interface != nullptr)
                AddInterfaceMap(klass, interface);
    }
    CompleteClassChain(klass);
    // WalkFromStatics uses these fields as its starting points.
    for (Field* field : klass->fields)
        if (field->flags & kFieldStatic)
            RegisterStaticField(field);
    if (klass->image != nullptr && klass->genericDefinition == nullptr)
        klass->image->classes.push_back(klass);
}

Field* AddField(Class* klass, const char* name, Class* type, uint32_t offset, uint16_t flags)
{
    Field* field = ZANTH_NEW(Field, kMemScriptRuntime)();
    field->name = name;
    field->parent = klass;
    field->type = type;
    field->offset = offset;
    field->flags = flags;
    klass->fields.push_back(field);
    return field;
}

// Parameters are still empty on return; the caller appends them, and signature matching in
// EndClass relies on that being done.
Method* AddMethod(Class* klass, const char* name, Class* returnType, uint16_t flags, MethodInvoker invoker)
{
    Method* method = ZANTH_NEW(Method, kMemScriptRuntime)();
    method->name = name;
    method->klass = klass;
    method->returnType = returnType;
    method->flags = flags;
    method->invoker = invoker;
    klass->methods.push_back(method);
    return method;
}

void AddAttribute(DynamicArray<AttributeRecord>& attributes, System::Object* attribute)
{
    if (attribute == nullptr)
        return;
    // The handle keeps the attribute object alive, because the collector scans the handle table as
    // roots.
    attributes.push_back(AttributeRecord{attribute->klass, NewHandle(attribute)});
}

// Only logs: the null class stays in the field or method and registration goes on.
void ReportUnregisteredType(const Class* klass, const char* member)
{
    ZANTH_LOG_ERROR("Script class %s.%s: a type used by '%s' is not registered", klass->nameSpace, klass->name,
                    member);
}

Class* ObjectRootClass()
{
    return ClassSlot<System::Object>::value;
}
Class* ValueTypeRootClass()
{
    return ClassSlot<System::ValueType>::value;
}
Class* EnumRootClass()
{
    return ClassSlot<System::Enum>::value;
}
} // namespace Detail

} // namespace Script
