/*
 * Turns class records into type objects and names, and names back into classes, methods and calls.
 * Name building and name parsing mirror each other and both recurse through array elements and
 * generic arguments. Lookups by name end in the registered images or, for generics, in a
 * process-wide list of instantiations that registration fills and MakeGenericClass extends. That
 * list and the creation of type objects share one mutex. The System.Type and Activator methods are
 * thin script-facing layers that check for null, convert strings and forward to the Script
 * functions.
 */
#include "Platform/ScriptRuntime/Reflection.h"

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Threads/Mutex.h"

namespace Script
{
namespace
{
// One lock covers both the lazily made type objects and the list of generic instantiations.
Mutex& ReflectionMutex()
{
    static Mutex mutex;
    return mutex;
}

DynamicArray<Class*>& GenericInstances()
{
    // Lives for the process: the memory manager is gone before static destructors run.
    static DynamicArray<Class*>& instances = *new DynamicArray<Class*>(kMemScriptRuntime);
    return instances;
}

EngineString AssemblyOf(const Class* klass)
{
    EngineString name = klass->image ? klass->image->assemblyName : "";
    // An image named "Game.dll" gives "Game"; a name of four characters or fewer stays whole.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        name.resize(name.size() - 4);
    return name;
}

void AppendTypeName(const Class* klass, EngineString& out, bool qualifiedArguments)
{
    // An array is named after its element, so an array of arrays of N.Item recurses twice and
    // gives "N.Item[][]".
    if (klass->type.code == kTypeSZArray && klass->elementClass)
    {
        AppendTypeName(klass->elementClass, out, qualifiedArguments);
        out += "[]";
        return;
    }
    if (klass->nameSpace[0] != '\0')
    {
        out += klass->nameSpace;
        out += '.';
    }
    out += klass->name;
    if (!klass->genericArguments.empty())
    {
        out += '[';
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            if (i > 0)
                out += ',';
            out += '[';
            // Each argument carries its own assembly inside its own brackets, for example
            // "N.Box`1[[N.Item, Game]]", and this call leads back here for nested generics.
            out += GetAssemblyQualifiedName(klass->genericArguments[i]);
            out += ']';
        }
        out += ']';
    }
}

// Splits "Type, Assembly" at the first comma outside brackets.
void SplitQualifiedName(const EngineString& text, EngineString& typeName, EngineString& assembly)
{
    // The depth keeps commas inside generic arguments from splitting: "N.Box`1[[N.Item, Game]],
    // Core" is cut before " Core", not before " Game".
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (c == ',' && depth == 0)
        {
            typeName = text.substr(0, i);
            assembly = text.substr(i + 1);
            break;
        }
    }
    // Text without a top-level comma is all type name and leaves the assembly empty.
    if (typeName.empty())
        typeName = text;
    auto trim = [](EngineString& s) {
        size_t b = s.find_first_not_of(" \t");
        size_t e = s.find_last_not_of(" \t");
        s = b == EngineString::npos ? EngineString() : s.substr(b, e - b + 1);
    };
    trim(typeName);
    trim(assembly);
    // Whatever follows the assembly's simple name is dropped, so "Core, Version=1" becomes "Core".
    size_t comma = assembly.find(',');
    if (comma != EngineString::npos)
    {
        assembly.resize(comma);
        trim(assembly);
    }
}

Class* FindByFullName(const EngineString& fullName, const EngineString& assembly)
{
    // The last dot separates namespace from name: "A.B.C" is class C in namespace "A.B", and a
    // name without a dot has an empty namespace.
    size_t dot = fullName.rfind('.');
    EngineString nameSpace = dot == EngineString::npos ? EngineString() : fullName.substr(0, dot);
    EngineString name = dot == EngineString::npos ? fullName : fullName.substr(dot + 1);
    // The assembly is a preference, not a filter: it is tried with ".dll" added, then as written,
    // and a miss falls through to the search of all images.
    if (!assembly.empty())
    {
        EngineString file = assembly + ".dll";
        if (Class* klass = FindClass(FindImage(file.c_str()), nameSpace.c_str(), name.c_str()))
            return klass;
        if (Class* klass = FindClass(FindImage(assembly.c_str()), nameSpace.c_str(), name.c_str()))
            return klass;
    }
    return FindClassInAllImages(nameSpace.c_str(), name.c_str());
}

bool PassesBinding(const Method* method, int flags)
{
    bool isStatic = MethodIsStatic(method);
    // A method needs one flag from each pair, static or instance and public or non-public, so
    // flags of 0 or of kBindingPublic alone match nothing. For a public instance method, 4 + 16 =
    // 20 is enough.
    if (isStatic ? !(flags & kBindingStatic) : !(flags & kBindingInstance))
        return false;
    bool isPublic = (method->flags & kMethodAccessMask) == kMethodPublic;
    return isPublic ? (flags & kBindingPublic) != 0 : (flags & kBindingNonPublic) != 0;
}

bool Accepts(const Class* parameter, System::Object* argument)
{
    // A value parameter takes only a box of exactly its class, with no numeric widening, and
    // refuses null; a reference parameter takes null or any instance of its class.
    if (parameter->valueType)
        return argument != nullptr && argument->klass == parameter;
    return argument == nullptr || IsInstance(argument, parameter);
}
} // namespace

System::Type* TypeOf(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Fast path without the lock. The acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees m_Class filled in.
    if (System::Type* made = __atomic_load_n(&klass->typeObject, __ATOMIC_ACQUIRE))
        return made;
    MutexLock lock(ReflectionMutex());
    Class* mutableClass = const_cast<Class*>(klass);
    // Another thread may have made the object between the first check and the lock, so look again
    // before creating; this keeps one type object per class, which lets types be compared by
    // address.
    if (System::Object* existing = GetHandleTarget(mutableClass->typeObjectHandle))
        return static_cast<System::Type*>(existing);
    System::Type* type = New<System::Type>();
    type->m_Class = mutableClass;
    mutableClass->typeObjectHandle = NewHandle(type);
    // Published last, after the object and its handle are set, because readers on the fast path do
    // not take the lock.
    __atomic_store_n(&mutableClass->typeObject, type, __ATOMIC_RELEASE);
    return type;
}

EngineString GetFullName(const Class* klass)
{
    EngineString out;
    AppendTypeName(klass, out, true);
    return out;
}

EngineString GetAssemblyQualifiedName(const Class* klass)
{
    EngineString out = GetFullName(klass);
    out += ", ";
    // An array is attributed to the assembly of its element, giving "N.Item[], Game".
    out += AssemblyOf(klass->type.code == kTypeSZArray && klass->elementClass ? klass->elementClass : klass);
    return out;
}

Class* FindClassByQualifiedName(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    EngineString typeName, assembly;
    SplitQualifiedName(EngineString(text), typeName, assembly);
    // The last "[]" is the outermost array. It is removed and the assembly put back, so "N.Item[],
    // Game" resolves "N.Item, Game" first and then takes its array class.
    if (typeName.size() > 2 && typeName.compare(typeName.size() - 2, 2, "[]") == 0)
    {
        EngineString element = typeName.substr(0, typeName.size() - 2);
        if (!assembly.empty())
            element += ", " + assembly;
        return GetArrayClass(FindClassByQualifiedName(element.c_str()));
    }
    size_t open = typeName.find('[');
    if (open == EngineString::npos)
        return FindByFullName(typeName, assembly);
    // Generic arguments: "Name`1[[Arg, Assembly],[Arg, Assembly]]".
    Class* definition = FindByFullName(typeName.substr(0, open), assembly);
    if (definition == nullptr || typeName.back() != ']')
        return nullptr;
    // Drops the outer brackets only: "N.Pair`2[[A, X],[B, Y]]" leaves "[A, X],[B, Y]".
    EngineString list = typeName.substr(open + 1, typeName.size() - open - 2);
    DynamicArray<Class*> arguments(kMemTempAlloc);
    int depth = 0;
    size_t start = 0;
    // Runs one step past the end, where a made-up comma closes the last argument. In "[A, X],[B,
    // Y]" the real comma at 6 ends the first argument, and i = 13 ends the second, which started
    // at 7.
    for (size_t i = 0; i <= list.size(); ++i)
    {
        char c = i < list.size() ? list[i] : ',';
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (c == ',' && depth == 0)
        {
            EngineString argument = list.substr(start, i - start);
            size_t b = argument.find_first_not_of(' ');
            if (b != EngineString::npos)
                argument = argument.substr(b);
            // Both ends must be brackets, so a bare argument such as "N.Item[]" keeps its array
            // suffix while "[A, X]" becomes "A, X".
            if (argument.size() >= 2 && argument.front() == '[' && argument.back() == ']')
                argument = argument.substr(1, argument.size() - 2);
            Class* argumentClass = FindClassByQualifiedName(argument.c_str());
            // One unknown argument fails the whole name.
            if (argumentClass == nullptr)
                return nullptr;
            arguments.push_back(argumentClass);
            start = i + 1;
        }
    }
    return MakeGenericClass(definition, arguments.data(), int(arguments.size()));
}

const Method* FindMethodByBinding(const Class* klass, const char* name, int bindingFlags, Class* const* parameters,
                                  int count)
{
    if (name == nullptr)
        return nullptr;
    // Parents are searched for static methods too, and a derived match hides those above it.
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Method* method : c->methods)
        {
            // Generic method definitions are passed over here and in InvokeMember.
            if (strcmp(method->name, name) != 0 || method->genericDefinition || !PassesBinding(method, bindingFlags))
                continue;
            if (count >= 0)
            {
                if (int(method->parameters.size()) != count)
                    continue;
                bool same = true;
                // Parameter classes are compared by address, so a base class or an interface of
                // the wanted parameter does not match.
                for (int i = 0; i < count && same; ++i)
                    same = method->parameters[i] == parameters[i];
                if (!same)
                    continue;
            }
            return method;
        }
        if (bindingFlags & kBindingDeclaredOnly)
            break;
    }
    return nullptr;
}

// Unlike FindMethodByBinding, this chooses by the actual arguments, then calls the method and
// passes its exception on wrapped.
System::Object* InvokeMember(const Class* klass, const char* name, int bindingFlags, System::Object* target,
                             System::Array* args)
{
    if (klass == nullptr || name == nullptr)
        ThrowNew<System::ArgumentNullException>("Value cannot be null.");
    // A null array means no arguments; with a count of 0 the null values pointer is never indexed.
    int count = args ? args->get_Length() : 0;
    System::Object** values = args ? args->Elements<System::Object*>() : nullptr;
    const Method* found = nullptr;
    for (const Class* c = klass; c != nullptr && found == nullptr; c = c->parent)
    {
        for (const Method* method : c->methods)
        {
            if (strcmp(method->name, name) != 0 || method->genericDefinition || !PassesBinding(method, bindingFlags) ||
                int(method->parameters.size()) != count)
                continue;
            bool accepted = true;
            for (int i = 0; i < count && accepted; ++i)
                accepted = Accepts(method->parameters[i], values[i]);
            // The first overload that accepts the arguments wins, not the closest one, so
            // declaration order decides between a parameter of System.Object and a more specific
            // one.
            if (accepted)
            {
                found = method;
                break;
            }
        }
        if (bindingFlags & kBindingDeclaredOnly)
            break;
    }
    if (found == nullptr)
    {
        EngineString full = GetFullName(klass);
        ThrowNew(ClassOf<System::MissingMethodException>(), "Method '%s.%s' not found.", full.c_str(), name);
    }
    if (!MethodIsStatic(found))
    {
        ThrowIfNull(target);
        // The search began at klass, which may be a base of the target's class, so the override
        // that the target really uses is looked up before the call.
        found = GetVirtualMethod(target->klass, found);
    }
    System::Exception* exception = nullptr;
    System::Object* result =
        Invoke(found, MethodIsStatic(found) ? nullptr : target, reinterpret_cast<void**>(values), &exception, true);
    if (exception != nullptr)
        Throw(NewException<System::Reflection::TargetInvocationException>(
            "Exception has been thrown by the target of an invocation.", exception));
    return result;
}

} // namespace Script

System::Object* System::Activator::CreateInstance(Type* type)
{
    using namespace Script;
    if (type == nullptr)
        ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: type");
    Class* klass = ClassFromType(type);
    EngineString full = GetFullName(klass);
    if (klass->valueType)
    {
        // The extra byte keeps the buffer non-empty even for a value of size 0; Box copies just
        // valueSize bytes. No constructor runs for a value type.
        DynamicArray<char> zero(klass->valueSize + 1, 0, kMemTempAlloc);
        return Box(klass, zero.data());
    }
    // Arrays, generic parameters and generic definitions without arguments are refused here as
    // well, before anything is allocated.
    if ((klass->flags & (kClassAbstract | kClassInterface)) != 0 || klass->type.code == kTypeSZArray || klass->isGenericParameter ||
        (klass->isGeneric && klass->genericDefinition == nullptr))
        ThrowNew(ClassOf<MissingMethodException>(), "Cannot create an instance of '%s': it is abstract.", full.c_str());
    // As the runtime constructs everywhere: the nearest parameterless constructor up the class chain.
    const Method* constructor = FindMethod(klass, ".ctor", 0, kSearchInstanceOnly);
    // A count of -1 matches any constructor. Finding one here means the class has constructors but
    // none without parameters, which is an error; finding none means the implicit constructor, and
    // the zeroed object is returned as it is.
    if (constructor == nullptr && FindMethod(klass, ".ctor", -1, kSearchInstanceOnly) != nullptr)
        ThrowNew(ClassOf<MissingMethodException>(), "No parameterless constructor defined for '%s'.", full.c_str());
    Object* instance = NewObject(klass);
    if (constructor != nullptr)
    {
        Exception* exception = nullptr;
        Invoke(constructor, instance, nullptr, &exception);
        if (exception != nullptr)
            Throw(NewException<Reflection::TargetInvocationException>("Exception has been thrown by the target of an invocation.",
                                                                      exception));
    }
    return instance;
}

namespace Script
{
void RegisterGenericInstance(Class* instance)
{
    MutexLock lock(ReflectionMutex());
    GenericInstances().push_back(instance);
}

// Returns an exact instantiation if there is one, else derives a record from the one made for
// System.Object. With Box<Object> and Box<int> registered, Box<int> is returned directly,
// Box<String> gets a copied record and Box<double> gives null.
Class* MakeGenericClass(Class* definition, Class* const* arguments, int count)
{
    if (definition == nullptr || count <= 0)
        return nullptr;
    // Held from the search to the insertion, so two threads asking for the same arguments cannot
    // each make a record.
    MutexLock lock(ReflectionMutex());
    Class* shared = nullptr;
    for (Class* instance : GenericInstances())
    {
        if (instance->genericDefinition != definition || int(instance->genericArguments.size()) != count)
            continue;
        bool exact = true, objectForm = true;
        for (int i = 0; i < count; ++i)
        {
            exact = exact && instance->genericArguments[i] == arguments[i];
            objectForm = objectForm && instance->genericArguments[i] == ClassOf<System::Object>();
        }
        if (exact)
            return instance;
        // Only remembered, since an exact match may still come later in the list.
        if (objectForm && !instance->genericArguments.empty())
            shared = instance;
    }
    // Sharing needs reference types throughout: one value-type argument, as in Pair<String, int>,
    // rules it out even if Pair<Object, int> is registered.
    for (int i = 0; i < count; ++i)
        if (arguments[i] == nullptr || arguments[i]->valueType)
            return nullptr;
    if (shared == nullptr)
        return nullptr;
    // A record of its own for this reference-type instantiation, sharing the code and layout.
    Class* instance = ZANTH_NEW(Class, kMemScriptRuntime)(*shared);
    // The copy still points at the shared record in the fields that give a class its identity.
    // Left alone, TypeOf would return the type object of the System.Object instantiation for this
    // class too.
    instance->type.klass = instance;
    instance->genericArguments.clear();
    for (int i = 0; i < count; ++i)
        instance->genericArguments.push_back(arguments[i]);
    instance->arrayClass = nullptr;
    instance->typeObjectHandle = 0;
    instance->typeObject = nullptr;
    CompleteClassChain(instance); // the copied tables end in the shared record
    // Listed so that the next request finds it as an exact match and gets the same address, on
    // which class comparisons rely. The record must therefore stay alive after this call.
    GenericInstances().push_back(instance);
    return instance;
}
} // namespace Script

namespace System
{
String* Type::get_Name() const
{
    // The bare name from the record, without the generic arguments that get_FullName adds.
    return Script::NewString(m_Class->name);
}
String* Type::get_Namespace() const
{
    return Script::NewString(m_Class->nameSpace);
}
String* Type::get_FullName() const
{
    return Script::NewString(Script::GetFullName(m_Class).c_str());
}
String* Type::get_AssemblyQualifiedName() const
{
    return Script::NewString(Script::GetAssemblyQualifiedName(m_Class).c_str());
}
Type* Type::get_BaseType() const
{
    // A class without a parent gives null, as TypeOf passes null through.
    return Script::TypeOf(m_Class->parent);
}
bool Type::get_IsValueType() const
{
    return m_Class->valueType;
}
bool Type::get_IsInterface() const
{
    return (m_Class->flags & Script::kClassInterface) != 0;
}
bool Type::get_IsAbstract() const
{
    return (m_Class->flags & Script::kClassAbstract) != 0;
}
bool Type::get_IsEnum() const
{
    return m_Class->isEnum;
}
bool Type::get_IsGenericType() const
{
    return m_Class->isGeneric;
}
bool Type::IsSubclassOf(const Type* other) const
{
    Script::ThrowIfNull(other);
    // A type is not its own subclass, so equality is ruled out first. The Script qualifier is
    // needed because this method hides the free function of the same name.
    return other->m_Class != m_Class && Script::IsSubclassOf(m_Class, other->m_Class);
}
bool Type::IsAssignableFrom(const Type* other) const
{
    // The roles are reversed from IsSubclassOf: other is the class walked upwards. Null gives
    // false here instead of an exception.
    return other != nullptr && Script::IsSubclassOf(other->m_Class, m_Class);
}
Type* Type::GetType(String* name)
{
    Script::ThrowIfNull(name);
    // An unknown name gives null, while a null name throws.
    return Script::TypeOf(Script::FindClassByQualifiedName(Script::ToUTF8(name).c_str()));
}
Type* Type::MakeGenericType(Array* arguments) const
{
    Script::ThrowIfNull(arguments);
    int32_t count = arguments->get_Length();
    DynamicArray<Script::Class*> classes(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        Type* argument = arguments->Elements<Type*>()[i];
        // Every element must be a type; a null one throws before the instantiation is looked up.
        Script::ThrowIfNull(argument);
        classes.push_back(argument->m_Class);
    }
    Script::Class* instance = Script::MakeGenericClass(m_Class, classes.data(), count);
    // An empty argument array ends here as well, since MakeGenericClass returns null for a count
    // of 0.
    if (instance == nullptr)
        Script::ThrowNew<ArgumentException>("The generic type has no registered instantiation for these arguments.");
    return Script::TypeOf(instance);
}
// The unnamed binder argument is ignored; overloads are chosen by the rules of
// Script::InvokeMember.
Object* Type::InvokeMember(String* name, int32_t bindingFlags, Object*, Object* target, Array* args) const
{
    Script::ThrowIfNull(name);
    return Script::InvokeMember(m_Class, Script::ToUTF8(name).c_str(), bindingFlags, target, args);
}
} // namespace System
