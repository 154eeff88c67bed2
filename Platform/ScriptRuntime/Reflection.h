#pragma once

// System.Type and the reflection services: lookup of classes by assembly-qualified name, of methods by
// name, parameter types and binding flags, calls by name, run-time instantiation of registered generic
// classes. Script-side C++ mostly reflects through the records of Metadata.h directly.

#include <cstdint>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Foundation/Strings/EngineString.h"

namespace System
{
struct Array;

struct Type : Object
{
    Script::Class* m_Class;

    String* get_Name() const;
    String* get_Namespace() const;
    String* get_FullName() const;
    String* get_AssemblyQualifiedName() const;
    Type* get_BaseType() const;
    bool get_IsValueType() const;
    bool get_IsInterface() const;
    bool get_IsAbstract() const;
    bool get_IsEnum() const;
    bool get_IsGenericType() const;
    bool IsSubclassOf(const Type* other) const;
    bool IsAssignableFrom(const Type* other) const;
    // The class named by an assembly-qualified name; null when there is none.
    static Type* GetType(String* name);
    // This generic definition instantiated with the given Type[]; throws ArgumentException when no
    // registered instantiation fits.
    Type* MakeGenericType(Array* arguments) const;
    // Calls the method of that name whose parameters accept the arguments (an object[] or null).
    Object* InvokeMember(String* name, int32_t bindingFlags, Object* binder, Object* target, Array* args) const;
};

struct Activator : Object
{
    // A new instance through the parameterless constructor (a class that registers no constructor has
    // the implicit one; a value type gives its boxed zero). ArgumentNullException for null,
    // MissingMethodException for an abstract class, an interface or a class without a parameterless
    // constructor; an exception of the constructor comes wrapped in TargetInvocationException.
    static Object* CreateInstance(Type* type);
};
} // namespace System

namespace Script
{
// Binding flags of reflection lookups (the standard values).
enum BindingFlags
{
    kBindingDeclaredOnly = 2,
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
    kBindingInvokeMethod = 256,
};

// The System.Type object of the class, one per class; null for null.
System::Type* TypeOf(const Class* klass);
template<class T>
inline System::Type* TypeOf()
{
    // Once made, the object is published and read without a call (each GetComponent<T> asks).
    const Class* klass = ClassOf<T>();
    if (klass != nullptr)
        if (System::Type* made = __atomic_load_n(&klass->typeObject, __ATOMIC_ACQUIRE))
            return made;
    return TypeOf(klass);
}
inline Class* ClassFromType(const System::Type* type)
{
    return type ? type->m_Class : nullptr;
}

// "Namespace.Name, Assembly" (generic arguments in double brackets, arrays with "[]").
EngineString GetAssemblyQualifiedName(const Class* klass);
EngineString GetFullName(const Class* klass);
// The class of an assembly-qualified or full name; the assembly, when given, is searched first.
Class* FindClassByQualifiedName(const char* name);

// First method of that name in declaration order, the most derived class first, that passes the
// binding flags and has exactly these parameter classes (count -1: any parameters).
const Method* FindMethodByBinding(const Class* klass, const char* name, int bindingFlags, Class* const* parameters,
                                  int count);
// Calls by name as System.Type.InvokeMember does: MissingMethodException when no method fits, an
// exception of the method wrapped in TargetInvocationException.
System::Object* InvokeMember(const Class* klass, const char* name, int bindingFlags, System::Object* target,
                             System::Array* args);

// The registered instantiation of the definition for these arguments; reference-type arguments share
// the instantiation registered for System.Object, given a class record of its own. Null when none fits.
Class* MakeGenericClass(Class* definition, Class* const* arguments, int count);
// Records an instantiation for MakeGenericClass (registration does it).
void RegisterGenericInstance(Class* instance);
} // namespace Script
