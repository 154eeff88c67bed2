/*
 * Fills the mscorlib.dll image with the classes that scripts take for granted. RegisterCoreLibrary
 * runs from the root outwards: Object, ValueType and Enum, void and the primitives, then one
 * helper per group of library types. The order matters, because a later registration names earlier
 * classes as parents, interfaces or generic definitions. Small templates cover the repetitive
 * cases, either setting names and flags after registration or adding a class that has only a
 * parent. Two file-level pointers keep the open List and Dictionary definitions for the code that
 * registers instantiations.
 */
#include "Platform/ScriptRuntime/CoreLibrary.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/StackTrace.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/StringBuilder.h"
#include "Platform/ScriptRuntime/TextLibrary.h"

namespace Script
{
namespace
{
// Both pointers are assigned in RegisterEnumerators and are null before that; the getters at the
// end return them unchecked.
Class* s_ListDefinition = nullptr;
Class* s_DictionaryDefinition = nullptr;

// A template without its argument is not a C++ type, and RegisterClass needs one. This empty
// struct gives the open List definition a type of its own, and the next one does the same for
// Dictionary.
struct ListDefinition : System::Object
{
};
struct DictionaryDefinition : System::Object
{
};

// Writes the names into a class that is already registered, for helpers whose builder callback
// sets none. T appears in no parameter, so it cannot be deduced and callers spell it out.
template<class T>
Class* Named(Class* klass, const char* nameSpace, const char* name)
{
    klass->nameSpace = nameSpace;
    klass->name = name;
    return klass;
}

// Registers T with an empty callback and sets the rest afterwards. Primitive<int32_t>(image,
// "Int32", kTypeI4), for example, gives a class named System.Int32 with code kTypeI4, no
// references, sealed and serializable.
template<class T>
void Primitive(Image* image, const char* name, TypeCode code)
{
    Class* klass = Named<T>(RegisterClass<T>(image, [](ClassBuilder<T>&) {}), "System", name);
    klass->type.code = code;
    // This also holds for void*, registered as IntPtr: its value is a plain address and does not
    // count as a managed reference.
    klass->hasReferences = false;
    // The flags are or-ed in, so those that RegisterClass has set stay.
    klass->flags |= kClassSealed | kClassSerializable;
}

// Registers T with P as its parent and no members of its own. The calls below list each parent
// before its children, so P is registered by the time T names it.
template<class T, class P>
void Derived(Image* image, const char* nameSpace, const char* name)
{
    Named<T>(RegisterClass<T>(image, [](ClassBuilder<T>& c) { c.template Parent<P>().Serializable(); }), nameSpace, name);
}

// Only the root Exception describes fields and methods. The types derived from it get a name and a
// parent, which is what a type test needs to walk up the hierarchy.
void RegisterExceptions(Image* image)
{
    using System::Exception;
    RegisterClass<Exception>(image, [](ClassBuilder<Exception>& c) {
        c.Name("System", "Exception").Serializable();
        // The string is the name recorded in the metadata and the member pointer says which C++
        // field it stands for. The two differ here, so renaming the C++ member leaves the recorded
        // name as it is.
        c.Field("_message", &Exception::m_Message, kFieldPrivate);
        c.Field("_innerException", &Exception::m_InnerException, kFieldPrivate);
        c.Field("_stackTraceString", &Exception::m_StackTrace, kFieldPrivate);
        c.Field("_HResult", &Exception::m_HResult, kFieldPrivate);
        // Three constructors share the name .ctor. The address of an overloaded member is
        // ambiguous by itself, so each cast selects one by its parameters.
        ZANTH_METHOD_AS(".ctor", static_cast<void (Exception::*)()>(&Exception::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Exception::*)(System::String*)>(&Exception::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Exception::*)(System::String*, Exception*)>(&Exception::Ctor));
        ZANTH_METHOD(get_Message);
        ZANTH_METHOD(get_InnerException);
        ZANTH_METHOD(get_StackTrace);
        ZANTH_METHOD(get_HResult);
    });
    // Comes first because most of the types below use it as their parent. For the same reason
    // ArgumentException precedes its null and range variants, and MissingMemberException precedes
    // MissingMethodException.
    Derived<System::SystemException, Exception>(image, "System", "SystemException");
    Derived<System::NullReferenceException, System::SystemException>(image, "System", "NullReferenceException");
    Derived<System::ArgumentException, System::SystemException>(image, "System", "ArgumentException");
    Derived<System::ArgumentNullException, System::ArgumentException>(image, "System", "ArgumentNullException");
    Derived<System::ArgumentOutOfRangeException, System::ArgumentException>(image, "System", "ArgumentOutOfRangeException");
    Derived<System::InvalidOperationException, System::SystemException>(image, "System", "InvalidOperationException");
    Derived<System::InvalidCastException, System::SystemException>(image, "System", "InvalidCastException");
    Derived<System::NotSupportedException, System::SystemException>(image, "System", "NotSupportedException");
    Derived<System::IndexOutOfRangeException, System::SystemException>(image, "System", "IndexOutOfRangeException");
    Derived<System::OutOfMemoryException, System::SystemException>(image, "System", "OutOfMemoryException");
    Derived<System::OverflowException, System::SystemException>(image, "System", "OverflowException");
    Derived<System::FormatException, System::SystemException>(image, "System", "FormatException");
    Derived<System::MissingMemberException, System::SystemException>(image, "System", "MissingMemberException");
    Derived<System::MissingMethodException, System::MissingMemberException>(image, "System", "MissingMethodException");
    Derived<System::TypeLoadException, System::SystemException>(image, "System", "TypeLoadException");
    // This type and the next derive from Exception directly, so a test against SystemException
    // does not match them.
    Derived<System::Reflection::TargetInvocationException, Exception>(image, "System.Reflection", "TargetInvocationException");
    Derived<System::Reflection::TargetParameterCountException, Exception>(image, "System.Reflection",
                                                                          "TargetParameterCountException");
    Derived<System::Security::SecurityException, System::SystemException>(image, "System.Security", "SecurityException");
    Derived<System::Collections::Generic::KeyNotFoundException, System::SystemException>(image, "System.Collections.Generic",
                                                                                         "KeyNotFoundException");
}

// Registers the types built around character data or elements. The field and method signatures use
// int32_t, char16_t and bool, whose classes RegisterCoreLibrary has registered by then.
void RegisterStringsAndArrays(Image* image)
{
    using System::String;
    // The class pointer is kept because one property is corrected after the builder has run.
    Class* string = RegisterClass<String>(image, [](ClassBuilder<String>& c) {
        c.Name("System", "String").Code(kTypeString).Sealed().Serializable();
        c.Field("m_stringLength", &String::length, kFieldPrivate);
        ZANTH_METHOD(get_Length);
        ZANTH_METHOD(get_Chars);
        ZANTH_METHOD(Equals);
        ZANTH_METHOD(op_Equality);
        ZANTH_METHOD(IsNullOrEmpty);
        ZANTH_METHOD(Concat);
        ZANTH_METHOD(Substring);
        ZANTH_METHOD(IndexOf);
        ZANTH_METHOD(StartsWith);
        ZANTH_METHOD(EndsWith);
        ZANTH_METHOD(Contains);
        ZANTH_METHOD(Replace);
        ZANTH_METHOD(Trim);
        ZANTH_METHOD(ToString);
        ZANTH_METHOD(GetHashCode);
    });
    // A string consists of a length and characters, with no managed references among them, so the
    // class is marked accordingly.
    string->hasReferences = false;

    using System::Array;
    RegisterClass<Array>(image, [](ClassBuilder<Array>& c) {
        // Abstract, as arrays are created through NewArray for a given element class. Only the
        // length accessor, which does not depend on the element type, is registered.
        c.Name("System", "Array").Abstract().Serializable();
        ZANTH_METHOD(get_Length);
    });

    using System::Text::StringBuilder;
    RegisterClass<StringBuilder>(image, [](ClassBuilder<StringBuilder>& c) {
        c.Name("System.Text", "StringBuilder").Sealed().Serializable();
        c.ArrayField<char16_t>("m_ChunkChars", &StringBuilder::m_Chars, kFieldPrivate);
        c.Field("m_ChunkLength", &StringBuilder::m_Length, kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (StringBuilder::*)()>(&StringBuilder::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (StringBuilder::*)(int32_t)>(&StringBuilder::Ctor));
        // Each Append overload is a separate method under the same name, told apart by its
        // parameter type: a string, a character or an integer.
        ZANTH_METHOD_AS("Append", static_cast<StringBuilder* (StringBuilder::*)(System::String*)>(&StringBuilder::Append));
        ZANTH_METHOD_AS("Append", static_cast<StringBuilder* (StringBuilder::*)(char16_t)>(&StringBuilder::Append));
        ZANTH_METHOD_AS("Append", static_cast<StringBuilder* (StringBuilder::*)(int32_t)>(&StringBuilder::Append));
        ZANTH_METHOD(get_Length);
        ZANTH_METHOD(set_Length);
        ZANTH_METHOD(get_Capacity);
        ZANTH_METHOD(Clear);
        ZANTH_METHOD(ToString);
    });
}

// Registers System.Type, object creation, attributes, delegates and stack traces. Delegate has to
// come before MulticastDelegate, which names it as its parent.
void RegisterReflectionAndDelegates(Image* image)
{
    using System::Type;
    RegisterClass<Type>(image, [](ClassBuilder<Type>& c) {
        c.Name("System", "Type").Serializable();
        c.Field("_impl", &Type::m_Class, kFieldPrivate);
        ZANTH_METHOD(get_Name);
        ZANTH_METHOD(get_Namespace);
        ZANTH_METHOD(get_FullName);
        ZANTH_METHOD(get_AssemblyQualifiedName);
        ZANTH_METHOD(get_BaseType);
        ZANTH_METHOD(get_IsValueType);
        ZANTH_METHOD(get_IsInterface);
        ZANTH_METHOD(get_IsAbstract);
        ZANTH_METHOD(get_IsEnum);
        ZANTH_METHOD(get_IsGenericType);
        ZANTH_METHOD(IsSubclassOf);
        ZANTH_METHOD(IsAssignableFrom);
        ZANTH_METHOD(GetType);
        ZANTH_METHOD(MakeGenericType);
        ZANTH_METHOD(InvokeMember);
    });
    RegisterClass<System::Activator>(image, [](ClassBuilder<System::Activator>& c) {
        c.Name("System", "Activator").Sealed();
        ZANTH_METHOD(CreateInstance);
    });
    Named<System::Attribute>(RegisterClass<System::Attribute>(image, [](ClassBuilder<System::Attribute>& c) { c.Abstract().Serializable(); }),
                             "System", "Attribute");

    using System::Delegate;
    RegisterClass<Delegate>(image, [](ClassBuilder<Delegate>& c) {
        c.Name("System", "Delegate").Abstract().Serializable();
        // The two halves of a binding: the object to call on, null for a static method, and the
        // registered method.
        c.Field("m_target", &Delegate::m_Target, kFieldPrivate);
        c.Field("method_ptr", &Delegate::m_Method, kFieldPrivate);
        ZANTH_METHOD(get_Target);
        ZANTH_METHOD(Equals);
        ZANTH_METHOD(Combine);
        ZANTH_METHOD(Remove);
    });
    using System::MulticastDelegate;
    // CreateDelegate falls back to this class when its caller names none, and then requires it to
    // be a subclass of Delegate. The parent given here is what makes that check succeed.
    RegisterClass<MulticastDelegate>(image, [](ClassBuilder<MulticastDelegate>& c) {
        c.Name("System", "MulticastDelegate").Parent<Delegate>().Serializable();
        // m_Invocations is declared as a plain Array*, which says nothing about its elements, so
        // the element type is given as the template argument.
        c.ArrayField<Delegate*>("delegates", &MulticastDelegate::m_Invocations, kFieldPrivate);
    });

    using System::Diagnostics::StackTrace;
    RegisterClass<StackTrace>(image, [](ClassBuilder<StackTrace>& c) {
        c.Name("System.Diagnostics", "StackTrace").Serializable();
        c.ArrayField<void*>("frames", &StackTrace::m_Frames, kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &StackTrace::Ctor);
        ZANTH_METHOD(get_FrameCount);
    });
}

// Registers the enumeration interfaces, the coroutine-backed enumerator and the collections.
// Interfaces precede the class that implements them, and each open generic definition precedes its
// instantiations.
void RegisterEnumerators(Image* image)
{
    using System::Collections::IEnumerator;
    RegisterClass<IEnumerator>(image, [](ClassBuilder<IEnumerator>& c) {
        c.Name("System.Collections", "IEnumerator").Interface();
        // The wrappers on the C++ interface types find these methods by name with zero parameters
        // and dispatch through what they find. A name changed here must change there too.
        c.AbstractMethod<bool()>("MoveNext");
        c.AbstractMethod<System::Object*()>("get_Current");
        c.AbstractMethod<void()>("Reset");
    });
    using System::Collections::IEnumerable;
    RegisterClass<IEnumerable>(image, [](ClassBuilder<IEnumerable>& c) {
        c.Name("System.Collections", "IEnumerable").Interface();
        c.AbstractMethod<IEnumerator*()>("GetEnumerator");
    });
    // A method returning a C++ coroutine returns an IEnumerator.
    ClassSlot<Generator>::value = ClassSlot<IEnumerator>::value;
    using System::IDisposable;
    RegisterClass<IDisposable>(image, [](ClassBuilder<IDisposable>& c) {
        // Dispose is looked up by name in the same way as the IEnumerator methods.
        c.Name("System", "IDisposable").Interface();
        c.AbstractMethod<void()>("Dispose");
    });
    RegisterClass<GeneratorEnumerator>(image, [](ClassBuilder<GeneratorEnumerator>& c) {
        // AreGeneratorSteps relies on this class being sealed: it recognizes a generator's methods
        // by comparing their class with this one. IEnumerator is already registered at this point.
        c.Name("System.Runtime.CompilerServices", "GeneratorEnumerator").Sealed().Implements<IEnumerator>();
        c.Field("m_Frame", &GeneratorEnumerator::m_Frame, kFieldPrivate);
        c.Field("m_Current", &GeneratorEnumerator::m_Current, kFieldPrivate);
        // Registered as virtual because a caller holding an IEnumerator reaches these three
        // through CallVirtual on the interface method.
        ZANTH_VIRTUAL(MoveNext);
        ZANTH_VIRTUAL(get_Current);
        ZANTH_VIRTUAL(Reset);
        // Releases the coroutine frame of an enumerator that was dropped before it ran to its end.
        c.Finalizer<&GeneratorEnumerator::Finalize>();
    });

    // The open definition is stored before the instantiations that follow, so GetListDefinition()
    // no longer returns null when they are registered.
    s_ListDefinition = RegisterClass<ListDefinition>(image, [](ClassBuilder<ListDefinition>& c) {
        c.Name("System.Collections.Generic", "List`1").GenericDefinition().Serializable();
    });
    // Lists of object references, integers, floats and booleans are registered here; another
    // element type needs a RegisterList call of its own.
    RegisterList<System::Object*>(image);
    RegisterList<int32_t>(image);
    RegisterList<float>(image);
    RegisterList<bool>(image);

    using System::Collections::Stack;
    RegisterClass<Stack>(image, [](ClassBuilder<Stack>& c) {
        c.Name("System.Collections", "Stack").Serializable();
        c.ArrayField<System::Object*>("_array", &Stack::_array, kFieldPrivate);
        c.Field("_size", &Stack::_size, kFieldPrivate);
        c.Field("_version", &Stack::_version, kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (Stack::*)()>(&Stack::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Stack::*)(int32_t)>(&Stack::Ctor));
        ZANTH_METHOD(get_Count);
        ZANTH_METHOD(Push);
        ZANTH_METHOD(Pop);
        ZANTH_METHOD(Peek);
        ZANTH_METHOD(Clear);
    });
    // Has to be assigned before the RegisterDictionary call below, whose callback reads it through
    // GetDictionaryDefinition(). In the reverse order the instantiation would be tied to a null
    // definition.
    s_DictionaryDefinition = RegisterClass<DictionaryDefinition>(image, [](ClassBuilder<DictionaryDefinition>& c) {
        c.Name("System.Collections.Generic", "Dictionary`2").GenericDefinition().Serializable();
    });
    RegisterDictionary<int32_t, System::Object*>(image);
}
} // namespace

// Null until RegisterEnumerators has assigned it, so callers registering their own lists have to
// come after the core library.
Class* GetListDefinition()
{
    return s_ListDefinition;
}

Class* GetDictionaryDefinition()
{
    return s_DictionaryDefinition;
}

// The order of the steps follows what each one refers to. A new class belongs after its parent and
// after the classes its registration asks for.
bool RegisterCoreLibrary()
{
    // System.Object is the first class registered, so finding it means that the library is there
    // already. A repeated call leaves the existing classes untouched and returns false.
    if (FindClass(GetCorlibImage(), "System", "Object") != nullptr)
        return false;
    Image* image = CreateImage("mscorlib.dll");

    RegisterClass<System::Object>(image, [](ClassBuilder<System::Object>& c) {
        // The root of the hierarchy: the explicit nullptr gives it no parent. It comes first
        // because ValueType, right after it, asks for ClassOf<System::Object>().
        c.Name("System", "Object").Code(kTypeObject).ParentClass(nullptr).Serializable();
    });
    Class* valueType = RegisterClass<System::ValueType>(image, [](ClassBuilder<System::ValueType>& c) {
        c.Name("System", "ValueType").ParentClass(ClassOf<System::Object>()).Abstract().Serializable();
    });
    // System.ValueType is the base of value types but is itself a reference type. These three
    // assignments replace what registration derived from the C++ type: it is no value type, its
    // size is the bare object header, and its code is that of a class.
    valueType->valueType = false;
    valueType->instanceSize = kObjectHeaderSize;
    valueType->type.code = kTypeClass;
    Class* enumClass = RegisterClass<System::Enum>(image, [](ClassBuilder<System::Enum>& c) {
        c.Name("System", "Enum").ParentClass(ClassOf<System::ValueType>()).Abstract().Serializable();
    });
    // System.Enum gets the same correction, since it too is an ordinary class although it derives
    // from ValueType.
    enumClass->valueType = false;
    enumClass->instanceSize = kObjectHeaderSize;
    enumClass->type.code = kTypeClass;

    // Registered directly and not through Primitive, so void gets a type code but neither the
    // sealed nor the serializable flag.
    Class* voidClass = RegisterClass<void>(image, [](ClassBuilder<void>& c) { c.Name("System", "Void").Code(kTypeVoid); });
    voidClass->hasReferences = false;
    // Each C++ type gets one class. char16_t and uint16_t are distinct types in C++, so Char and
    // UInt16 stay apart although both are 16 bits wide; likewise int8_t is SByte and uint8_t is
    // Byte.
    Primitive<bool>(image, "Boolean", kTypeBoolean);
    Primitive<char16_t>(image, "Char", kTypeChar);
    Primitive<int8_t>(image, "SByte", kTypeI1);
    Primitive<uint8_t>(image, "Byte", kTypeU1);
    Primitive<int16_t>(image, "Int16", kTypeI2);
    Primitive<uint16_t>(image, "UInt16", kTypeU2);
    Primitive<int32_t>(image, "Int32", kTypeI4);
    Primitive<uint32_t>(image, "UInt32", kTypeU4);
    Primitive<int64_t>(image, "Int64", kTypeI8);
    Primitive<uint64_t>(image, "UInt64", kTypeU8);
    Primitive<float>(image, "Single", kTypeR4);
    Primitive<double>(image, "Double", kTypeR8);
    Primitive<void*>(image, "IntPtr", kTypeIntPtr);

    // The groups follow the primitives, which their fields and signatures use.
    // RegisterStringsAndArrays goes first, as String appears in the exception constructors.
    RegisterStringsAndArrays(image);
    RegisterExceptions(image);
    RegisterReflectionAndDelegates(image);
    RegisterEnumerators(image);
    RegisterTextLibrary(image);
    return true;
}
} // namespace Script
