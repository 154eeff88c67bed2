#pragma once

// The runtime's records of images, classes, fields and methods, and the lookups over them. Records are
// built once by registration (Registration.h) and live for the whole process; nothing here is a
// managed object, so the records never hold managed references (cached objects are kept through
// garbage-collector handles).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Platform/ScriptRuntime/ShadowStack.h"
#include "Foundation/Utilities/DynamicArray.h"

namespace System
{
struct Object;
struct Type;
}

namespace Script
{
struct Class;
struct Method;
struct Field;
struct Image;

// Size of the object header: one word, the class pointer.
constexpr uint32_t kObjectHeaderSize = sizeof(void*);

// Type codes of the runtime's type descriptions (the standard element-type numbering).
enum TypeCode : uint8_t
{
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeGenericInst = 0x15,
    kTypeIntPtr = 0x18,
    kTypeUIntPtr = 0x19,
    kTypeObject = 0x1c,
    kTypeSZArray = 0x1d,
};

// Type attribute flags of a class.
enum ClassFlags : uint32_t
{
    kClassPublic = 0x1,
    kClassInterface = 0x20,
    kClassAbstract = 0x80,
    kClassSealed = 0x100,
    kClassSerializable = 0x2000,
};

// Field attribute flags; the low three bits are the access.
enum FieldFlags : uint16_t
{
    kFieldPrivate = 0x1,
    kFieldPublic = 0x6,
    kFieldAccessMask = 0x7,
    kFieldStatic = 0x10,
    kFieldNotSerialized = 0x80,
};

// Method attribute flags; the low three bits are the access.
enum MethodFlags : uint16_t
{
    kMethodPrivate = 0x1,
    kMethodPublic = 0x6,
    kMethodAccessMask = 0x7,
    kMethodStatic = 0x10,
    kMethodVirtual = 0x40,
    kMethodAbstract = 0x400,
};

// The runtime's description of a type: its code and its class (for an array, the array class).
struct TypeDesc
{
    TypeCode code = kTypeClass;
    Class* klass = nullptr;
};

// Calls the native body: self is the object (for a value type's method, the boxed value), args the
// argument pointer array (a reference or native pointer argument is the pointer itself, any other
// argument the address of its value), result the address the return value is stored at (unused for
// void). Managed exceptions leave it as C++ exceptions.
typedef void (*MethodInvoker)(const Method* method, void* self, void** args, void* result);
typedef void (*Finalizer)(System::Object* object);

// One attribute on a class, field or method: its class and a garbage-collector handle of the instance.
struct AttributeRecord
{
    Class* klass;
    uint32_t handle;
};

struct Field
{
    const char* name = "";
    Class* parent = nullptr;
    Class* type = nullptr;
    uint32_t offset = 0;     // from the start of an object of the parent class (header included)
    uint16_t flags = kFieldPublic;
    void* staticAddress = nullptr; // a static field's storage
    DynamicArray<AttributeRecord> attributes{kMemScriptRuntime};
};

struct Method
{
    // First, for GetPlainInvoker: set by registration beside invoker for a void method without parameters.
    PlainInvoker plainInvoker = nullptr;
    const char* name = "";
    Class* klass = nullptr;
    Class* returnType = nullptr;
    DynamicArray<Class*> parameters{kMemScriptRuntime};
    uint16_t flags = kMethodPublic;
    int slot = -1;             // virtual-table slot, -1 for a non-virtual method
    bool genericDefinition = false; // an uninstantiated generic method: never invoked
    MethodInvoker invoker = nullptr;
    DynamicArray<AttributeRecord> attributes{kMemScriptRuntime};
};
static_assert(std::is_standard_layout_v<Method> && offsetof(Method, plainInvoker) == 0,
              "GetPlainInvoker reads the first member of a Method");

// An interface that a class implements and the class's method for each interface method.
struct InterfaceMap
{
    Class* interface;
    DynamicArray<const Method*> methods{kMemScriptRuntime};
};

struct Class
{
    Image* image = nullptr;
    const char* nameSpace = "";
    const char* name = "";
    Class* parent = nullptr;
    uint32_t flags = kClassPublic;
    bool valueType = false;
    bool isEnum = false;
    bool isGeneric = false;        // a generic definition or one of its instantiations
    bool isGenericParameter = false;
    bool hasReferences = true;     // false: the collector need not scan its objects
    TypeDesc type;
    uint32_t instanceSize = kObjectHeaderSize; // bytes of an object, header included
    uint32_t valueSize = 0;        // bytes of the value of a value type (no header)
    Class* elementClass = nullptr; // an array's element class; an enum's underlying class
    Class* genericDefinition = nullptr;
    DynamicArray<Class*> genericArguments{kMemScriptRuntime};
    DynamicArray<Field*> fields{kMemScriptRuntime};   // declared here, in declaration order
    DynamicArray<Method*> methods{kMemScriptRuntime}; // declared here, in declaration order
    DynamicArray<Class*> interfaces{kMemScriptRuntime};
    DynamicArray<AttributeRecord> attributes{kMemScriptRuntime};
    DynamicArray<const Method*> vtable{kMemScriptRuntime};
    DynamicArray<InterfaceMap*> interfaceMaps{kMemScriptRuntime};
    // The classes from the root down to this one, itself last, and every interface this class and its
    // parents implement: made once the class is complete (CompleteClassChain), so a subclass test is
    // one look-up instead of a walk up the parents. Empty for a record not completed.
    DynamicArray<const Class*> ancestors{kMemScriptRuntime};
    DynamicArray<const Class*> allInterfaces{kMemScriptRuntime};
    Finalizer finalizer = nullptr;
    Class* arrayClass = nullptr;   // the one-dimensional array of this class, made on first use
    uint32_t typeObjectHandle = 0; // handle of the System.Type object, made on first use
    // The object that handle holds (it is never freed and the collector does not move objects):
    // published once made, so later lookups need no lock.
    System::Type* typeObject = nullptr;
};

struct Image
{
    const char* assemblyName = ""; // "mscorlib.dll", "ZanthEngine.dll", ...
    DynamicArray<Class*> classes{kMemScriptRuntime};
};

// Images, in creation order. The core library's image is the first.
Image* CreateImage(const char* assemblyName);
Image* GetCorlibImage();
Image* FindImage(const char* assemblyName);
int GetImageCount();
Image* GetImageAt(int index);

// Exact lookup by namespace and name in one image; null when absent.
Class* FindClass(const Image* image, const char* nameSpace, const char* name);
// Lookup in every image, the core library first.
Class* FindClassInAllImages(const char* nameSpace, const char* name);

// True when klass is parent, derives from it, or implements it (parent an interface).
bool IsSubclassOf(const Class* klass, const Class* parent);
// Fills the class's ancestor and interface tables from its parent chain. Registration calls it once a
// class is complete, and so does every other maker of class records (arrays, generic instances); the
// parent chain and interfaces of a completed class never change afterwards.
void CompleteClassChain(Class* klass);
bool IsReferenceClass(const Class* klass);
// Bytes per element of an array of the class: the value size for value types, a pointer otherwise.
uint32_t ElementSizeOf(const Class* klass);
// Full name "Namespace.Name"; generic arguments are not written.
void AppendFullName(const Class* klass, char* buffer, size_t size);

bool HasAttribute(const DynamicArray<AttributeRecord>& attributes, const Class* attributeClass);
// The first attribute object of that class (or a subclass), or null.
System::Object* GetAttribute(const DynamicArray<AttributeRecord>& attributes, const Class* attributeClass);

// Method search flags (the access layer's numbering): 1 instance only, 2 static only, 4 without
// parameters only, 8 not in base classes.
enum MethodSearchFlags
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchDeclaredOnly = 8,
};
bool MethodPassesSearchFlags(const Method* method, int flags);
// First method of that name and parameter count (-1: any) in declaration order, the most derived
// class first; null when none.
const Method* FindMethod(const Class* klass, const char* name, int parameterCount, int flags = 0);
// The method with exactly these parameter classes, in the class or (unless declaredOnly) its bases.
const Method* FindMethodWithParameters(const Class* klass, const char* name, Class* const* parameters,
                                       int count, bool declaredOnly = false);
const Field* FindField(const Class* klass, const char* name);

bool MethodIsStatic(const Method* method);
// The method the object's class runs for method: its override, or its interface implementation.
const Method* GetVirtualMethod(const Class* objectClass, const Method* method);

} // namespace Script
