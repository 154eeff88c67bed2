/*
 * Holds the process-wide list of images and answers lookups of classes, methods and fields over
 * the records registration put there. Name lookups are linear scans that return the first match,
 * so creation and declaration order decide between equals, and member searches climb from the
 * class to its parents. CompleteClassChain prepares the tables that make IsSubclassOf quick, and
 * attribute lookup and virtual dispatch both rest on that test.
 */
#include "Platform/ScriptRuntime/Metadata.h"

#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace Script
{
namespace
{
DynamicArray<Image*>& Images()
{
    // Lives for the process: the memory manager is gone before static destructors run.
    static DynamicArray<Image*>& images = *new DynamicArray<Image*>(kMemScriptRuntime);
    return images;
}

// Matches by identity of the class records, so a parameter of a base class or an implemented
// interface does not count as equal.
bool SameParameters(const Method* a, Class* const* parameters, int count)
{
    if (int(a->parameters.size()) != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (a->parameters[i] != parameters[i])
            return false;
    return true;
}
} // namespace

// Asking again for a known name returns the existing image. The name pointer is stored, not
// copied, so the string must outlive the image. Whichever image is created first becomes the core
// library for GetCorlibImage.
Image* CreateImage(const char* assemblyName)
{
    if (Image* existing = FindImage(assemblyName))
        return existing;
    Image* image = ZANTH_NEW(Image, kMemScriptRuntime)();
    image->assemblyName = assemblyName;
    Images().push_back(image);
    return image;
}

Image* GetCorlibImage()
{
    return Images().empty() ? nullptr : Images()[0];
}

Image* FindImage(const char* assemblyName)
{
    if (assemblyName == nullptr)
        return nullptr;
    for (Image* image : Images())
        if (strcmp(image->assemblyName, assemblyName) == 0)
            return image;
    return nullptr;
}

int GetImageCount()
{
    return int(Images().size());
}

Image* GetImageAt(int index)
{
    return index >= 0 && index < GetImageCount() ? Images()[index] : nullptr;
}

Class* FindClass(const Image* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    // A null namespace means the global one, which records store as an empty string.
    if (nameSpace == nullptr)
        nameSpace = "";
    for (Class* klass : image->classes)
        if (strcmp(klass->name, name) == 0 && strcmp(klass->nameSpace, nameSpace) == 0)
            return klass;
    return nullptr;
}

Class* FindClassInAllImages(const char* nameSpace, const char* name)
{
    for (Image* image : Images())
        if (Class* klass = FindClass(image, nameSpace, name))
            return klass;
    return nullptr;
}

namespace
{
// The walk the tables stand for, for records that were never completed.
bool IsSubclassOfByWalk(const Class* klass, const Class* parent)
{
    // Interfaces have to be looked for in the list of each class on the way up, because they are
    // not on the parent chain.
    bool interface = (parent->flags & kClassInterface) != 0;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c == parent)
            return true;
        if (interface)
            for (const Class* implemented : c->interfaces)
                if (implemented == parent)
                    return true;
    }
    return false;
}
} // namespace

// Table length serves as depth. For a chain Object, A, B, the table of A has 2 entries, so B
// derives from A exactly when entry 1 of B's table is A. Interfaces are then searched in the
// flattened list.
bool IsSubclassOf(const Class* klass, const Class* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    size_t depth = parent->ancestors.size();
    size_t ownDepth = klass->ancestors.size();
    // A completed class has at least itself in the table, so an empty one marks a record not
    // completed.
    if (depth == 0 || ownDepth == 0)
        return IsSubclassOfByWalk(klass, parent);
    // A parent at depth d is the d-th entry of every class below it.
    if (depth <= ownDepth && klass->ancestors[depth - 1] == parent)
        return true;
    if (!(parent->flags & kClassInterface))
        return false;
    for (const Class* implemented : klass->allInterfaces)
        if (implemented == parent)
            return true;
    return false;
}

// Clears both tables first, so a repeated call rebuilds them instead of appending. Parents and
// interfaces must be set before the call, as later changes would not show in the tables.
void CompleteClassChain(Class* klass)
{
    klass->ancestors.clear();
    klass->allInterfaces.clear();
    int depth = 0;
    for (const Class* c = klass; c != nullptr; c = c->parent)
        ++depth;
    // The entries start uninitialized; the loop below fills each one, from the back. With depth 3
    // it writes indices 2, 1 and 0, which puts the root first.
    klass->ancestors.resize_uninitialized(size_t(depth));
    int at = depth;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        klass->ancestors[size_t(--at)] = c;
        for (const Class* implemented : c->interfaces)
        {
            // Null entries are treated as already known and so skipped; an interface listed by
            // both a class and its parent is stored once.
            bool known = implemented == nullptr;
            for (const Class* seen : klass->allInterfaces)
                known = known || seen == implemented;
            if (!known)
                klass->allInterfaces.push_back(implemented);
        }
    }
}

bool IsReferenceClass(const Class* klass)
{
    return klass != nullptr && !klass->valueType;
}

uint32_t ElementSizeOf(const Class* klass)
{
    return klass->valueType ? klass->valueSize : uint32_t(sizeof(void*));
}

// Appends after the text already in the buffer, which must be null-terminated; text that does not
// fit is cut off.
void AppendFullName(const Class* klass, char* buffer, size_t size)
{
    size_t used = strlen(buffer);
    // Without this, size - used could wrap around to a huge length.
    if (used >= size)
        return;
    // The type code is tested too, because an enum also has an elementClass, its underlying class.
    // Nested arrays recurse, each level adding one "[]" after the element's name.
    if (klass->elementClass != nullptr && klass->type.code == kTypeSZArray)
    {
        AppendFullName(klass->elementClass, buffer, size);
        used = strlen(buffer);
        snprintf(buffer + used, size - used, "[]");
        return;
    }
    if (klass->nameSpace[0] != '\0')
        snprintf(buffer + used, size - used, "%s.%s", klass->nameSpace, klass->name);
    else
        snprintf(buffer + used, size - used, "%s", klass->name);
}

bool HasAttribute(const DynamicArray<AttributeRecord>& attributes, const Class* attributeClass)
{
    return GetAttribute(attributes, attributeClass) != nullptr;
}

System::Object* GetAttribute(const DynamicArray<AttributeRecord>& attributes, const Class* attributeClass)
{
    // A base attribute class also finds derived attributes; the first record in the list wins.
    for (const AttributeRecord& record : attributes)
        if (IsSubclassOf(record.klass, attributeClass))
            return GetHandleTarget(record.handle);
    return nullptr;
}

bool MethodIsStatic(const Method* method)
{
    return (method->flags & kMethodStatic) != 0;
}

// The flags combine: 6 accepts only static methods without parameters, and 3 accepts nothing.
bool MethodPassesSearchFlags(const Method* method, int flags)
{
    if ((flags & kSearchStaticOnly) && !MethodIsStatic(method))
        return false;
    if ((flags & kSearchInstanceOnly) && MethodIsStatic(method))
        return false;
    if ((flags & kSearchNoParameters) && !method->parameters.empty())
        return false;
    return true;
}

// A method that fails the count or the flags does not end the search, so a base class's overload
// can still be found behind it. Generic definitions are passed over because they cannot be
// invoked.
const Method* FindMethod(const Class* klass, const char* name, int parameterCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Method* method : c->methods)
        {
            if (strcmp(method->name, name) != 0 || method->genericDefinition)
                continue;
            if (parameterCount != -1 && int(method->parameters.size()) != parameterCount)
                continue;
            if (MethodPassesSearchFlags(method, flags))
                return method;
        }
        if (flags & kSearchDeclaredOnly)
            break;
    }
    return nullptr;
}

const Method* FindMethodWithParameters(const Class* klass, const char* name, Class* const* parameters, int count,
                                       bool declaredOnly)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Method* method : c->methods)
            if (strcmp(method->name, name) == 0 && SameParameters(method, parameters, count))
                return method;
        if (declaredOnly)
            break;
    }
    return nullptr;
}

// A field in a derived class hides one of the same name in its parents.
const Field* FindField(const Class* klass, const char* name)
{
    for (const Class* c = klass; c != nullptr; c = c->parent)
        for (const Field* field : c->fields)
            if (strcmp(field->name, name) == 0)
                return field;
    return nullptr;
}

// Non-virtual methods come back unchanged, and so does the method itself whenever no override or
// implementation is found.
const Method* GetVirtualMethod(const Class* objectClass, const Method* method)
{
    if (objectClass == nullptr || method == nullptr || method->slot < 0)
        return method;
    if (method->klass->flags & kClassInterface)
    {
        // For an interface method the slot indexes the map's methods, not the class's vtable.
        for (const InterfaceMap* map : objectClass->interfaceMaps)
            if (map->interface == method->klass)
                return size_t(method->slot) < map->methods.size() && map->methods[method->slot]
                           ? map->methods[method->slot]
                           : method;
        return method;
    }
    // A slot number has meaning only in vtables of the declaring class and those below it, so the
    // relation is checked before indexing.
    if (IsSubclassOf(objectClass, method->klass) && size_t(method->slot) < objectClass->vtable.size())
        return objectClass->vtable[method->slot];
    return method;
}

} // namespace Script
