#pragma once

// Registration of managed classes: include this only in the source files that register classes.
//
// In the class:                  ZANTH_MANAGED_CLASS(Player);
// In its source file:            ZANTH_REGISTER(Player)
//                                {
//                                    c.Name("Game", "Player").Parent<ZanthEngine::ScriptBehaviour>();
//                                    ZANTH_FIELD(m_Speed);
//                                    ZANTH_METHOD(Update);
//                                    ZANTH_METHOD_AS(".ctor", &Player::Ctor);
//                                }
// In the module's registration:  Script::RegisterClass<Player>(image);
// Parents, parameter and field types must be registered before the classes that use them. An
// Attribute() applies to what was declared last: the class, or its last field or method.

#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array;
}

namespace Script
{
template<class T>
constexpr bool kIsManagedReference = std::is_base_of_v<System::Object, std::remove_cv_t<T>>;

// The managed class of a C++ parameter, field or return type: a pointer to a non-managed type is a
// native pointer (System.IntPtr).
template<class T>
inline Class* TypeClassOf()
{
    typedef std::remove_cv_t<std::remove_reference_t<T>> U;
    if constexpr (std::is_void_v<U>)
        return ClassSlot<void>::value;
    else if constexpr (std::is_pointer_v<U>)
    {
        typedef std::remove_cv_t<std::remove_pointer_t<U>> P;
        if constexpr (kIsManagedReference<P>)
            return ClassSlot<P>::value;
        else
            return ClassSlot<void*>::value;
    }
    else
        return ClassSlot<U>::value;
}

namespace Detail
{
template<class F>
struct FunctionTraits;
template<class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    typedef C Owner;
    typedef R Return;
    typedef std::tuple<A...> Arguments;
    static constexpr bool kStatic = false;
};
template<class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template<class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    typedef void Owner;
    typedef R Return;
    typedef std::tuple<A...> Arguments;
    static constexpr bool kStatic = true;
};
template<class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};

// A pointer argument is the pointer itself; any other argument is read from its address.
template<class T>
inline T ArgumentFrom(void* p)
{
    typedef std::remove_cv_t<std::remove_reference_t<T>> U;
    if constexpr (std::is_pointer_v<U>)
        return static_cast<U>(p);
    else
        return *static_cast<U*>(p);
}

template<class C>
inline C* SelfFrom(void* self)
{
    if constexpr (kIsManagedReference<C>)
        return reinterpret_cast<C*>(self);
    else
        return reinterpret_cast<C*>(static_cast<char*>(self) + kObjectHeaderSize);
}

template<auto F, size_t... I>
inline void CallNative(void* self, void** args, void* result, std::index_sequence<I...>)
{
    typedef FunctionTraits<decltype(F)> T;
    typedef typename T::Return R;
    static_assert(!std::is_reference_v<R>, "managed methods return values or pointers");
    if constexpr (T::kStatic)
    {
        (void)self;
        if constexpr (std::is_void_v<R>)
            F(ArgumentFrom<std::tuple_element_t<I, typename T::Arguments>>(args[I])...);
        else
            *static_cast<R*>(result) = F(ArgumentFrom<std::tuple_element_t<I, typename T::Arguments>>(args[I])...);
    }
    else
    {
        typename T::Owner* me = SelfFrom<typename T::Owner>(self);
        if constexpr (std::is_void_v<R>)
            (me->*F)(ArgumentFrom<std::tuple_element_t<I, typename T::Arguments>>(args[I])...);
        else
            *static_cast<R*>(result) = (me->*F)(ArgumentFrom<std::tuple_element_t<I, typename T::Arguments>>(args[I])...);
    }
    (void)args;
    (void)result;
}

template<auto F>
void InvokerOf(const Method*, void* self, void** args, void* result)
{
    typedef FunctionTraits<decltype(F)> T;
    CallNative<F>(self, args, result, std::make_index_sequence<std::tuple_size_v<typename T::Arguments>>{});
}

// The plain invoker of a void F without parameters: self goes straight to the body.
template<auto F>
void PlainInvokerOf(void* self)
{
    typedef FunctionTraits<decltype(F)> T;
    if constexpr (T::kStatic)
    {
        (void)self;
        F();
    }
    else
        (SelfFrom<typename T::Owner>(self)->*F)();
}

template<class Tuple, size_t... I>
inline void AppendParameterClasses(DynamicArray<Class*>& out, std::index_sequence<I...>)
{
    (out.push_back(TypeClassOf<std::tuple_element_t<I, Tuple>>()), ...);
}

template<class F>
struct SignatureTraits;
template<class R, class... A>
struct SignatureTraits<R(A...)>
{
    typedef R Return;
    typedef std::tuple<A...> Arguments;
};

template<class T, class M>
inline uint32_t OffsetOfMember(M T::*member)
{
    // No object is built: only the member's address inside storage of the class's size is taken.
    alignas(T) static char storage[sizeof(T)];
    T* object = reinterpret_cast<T*>(storage);
    return uint32_t(reinterpret_cast<char*>(&(object->*member)) - storage);
}

// Non-template halves of the builder (Registration.cpp).
Class* BeginClass(Image* image, uint32_t size, bool valueType, bool isEnum, Class* defaultParent);
void EndClass(Class* klass);
Field* AddField(Class* klass, const char* name, Class* type, uint32_t offset, uint16_t flags);
Method* AddMethod(Class* klass, const char* name, Class* returnType, uint16_t flags, MethodInvoker invoker);
void AddAttribute(DynamicArray<AttributeRecord>& attributes, System::Object* attribute);
void ReportUnregisteredType(const Class* klass, const char* member);
Class* ValueTypeRootClass();
Class* EnumRootClass();
Class* ObjectRootClass();
} // namespace Detail

template<class T>
class ClassBuilder
{
public:
    typedef T Type;

    explicit ClassBuilder(Class* klass) : m_Class(klass) {}

    Class* GetClass() const { return m_Class; }

    ClassBuilder& Name(const char* nameSpace, const char* name)
    {
        m_Class->nameSpace = nameSpace;
        m_Class->name = name;
        return *this;
    }
    template<class P>
    ClassBuilder& Parent()
    {
        m_Class->parent = ClassSlot<P>::value;
        return *this;
    }
    ClassBuilder& ParentClass(Class* parent)
    {
        m_Class->parent = parent;
        return *this;
    }
    ClassBuilder& Flags(uint32_t flags)
    {
        m_Class->flags |= flags;
        return *this;
    }
    ClassBuilder& Serializable() { return Flags(kClassSerializable); }
    ClassBuilder& Abstract() { return Flags(kClassAbstract); }
    ClassBuilder& Sealed() { return Flags(kClassSealed); }
    ClassBuilder& Interface()
    {
        m_Class->parent = nullptr;
        return Flags(kClassInterface | kClassAbstract);
    }
    // The type code of the class's type description (primitives, strings, arrays).
    ClassBuilder& Code(TypeCode code)
    {
        m_Class->type.code = code;
        return *this;
    }
    template<class I>
    ClassBuilder& Implements()
    {
        m_Class->interfaces.push_back(ClassSlot<I>::value);
        return *this;
    }
    // An instantiation of a generic definition with the given argument classes.
    ClassBuilder& GenericInstanceOf(Class* definition, std::initializer_list<Class*> arguments)
    {
        m_Class->isGeneric = true;
        m_Class->genericDefinition = definition;
        m_Class->type.code = kTypeGenericInst;
        for (Class* argument : arguments)
            m_Class->genericArguments.push_back(argument);
        return *this;
    }
    ClassBuilder& GenericDefinition()
    {
        m_Class->isGeneric = true;
        return *this;
    }

    template<class M, class U = T>
    ClassBuilder& Field(const char* name, M U::*member, uint16_t flags = kFieldPublic)
    {
        return FieldOfClass(name, TypeClassOf<M>(), OffsetOf(member), flags);
    }
    // A field holding an array (System::Array*) of element class E.
    template<class E, class U = T>
    ClassBuilder& ArrayField(const char* name, System::Array* U::*member, uint16_t flags = kFieldPublic);
    ClassBuilder& FieldOfClass(const char* name, Class* type, uint32_t offset, uint16_t flags)
    {
        if (type == nullptr)
            Detail::ReportUnregisteredType(m_Class, name);
        m_LastAttributes = &Detail::AddField(m_Class, name, type, offset, flags)->attributes;
        return *this;
    }
    template<class V>
    ClassBuilder& StaticField(const char* name, V* address, uint16_t flags = kFieldPublic)
    {
        Class* type = TypeClassOf<V>();
        if (type == nullptr)
            Detail::ReportUnregisteredType(m_Class, name);
        Script::Field* field = Detail::AddField(m_Class, name, type, 0, uint16_t(flags | kFieldStatic));
        field->staticAddress = address;
        m_LastAttributes = &field->attributes;
        return *this;
    }

    template<auto F>
    ClassBuilder& Method(const char* name, uint16_t flags = kMethodPublic)
    {
        AddNative<F>(name, flags);
        return *this;
    }
    // A virtual method: a new slot, or (found when the class ends) the override of a base class's virtual of the same signature.
    template<auto F>
    ClassBuilder& Virtual(const char* name, uint16_t flags = kMethodPublic)
    {
        AddNative<F>(name, uint16_t(flags | kMethodVirtual));
        return *this;
    }
    // A method without a body (interfaces, abstract methods), Signature as R(A...).
    template<class Signature>
    ClassBuilder& AbstractMethod(const char* name, uint16_t flags = kMethodPublic)
    {
        typedef Detail::SignatureTraits<Signature> S;
        Script::Method* method = Detail::AddMethod(m_Class, name, TypeClassOf<typename S::Return>(),
                                                   uint16_t(flags | kMethodVirtual | kMethodAbstract), nullptr);
        Detail::AppendParameterClasses<typename S::Arguments>(
            method->parameters, std::make_index_sequence<std::tuple_size_v<typename S::Arguments>>{});
        m_LastAttributes = &method->attributes;
        return *this;
    }
    // The finalizer, run on the main thread once the object is unreachable.
    template<auto F>
    ClassBuilder& Finalizer()
    {
        m_Class->finalizer = [](System::Object* object) { (reinterpret_cast<T*>(object)->*F)(); };
        return *this;
    }
    // The class of the last method's parameter index: the typed array a System::Array* parameter takes,
    // where a caller reads the elements by their class (a remote call's array parameter).
    ClassBuilder& ParameterClass(size_t index, Class* klass)
    {
        if (m_LastMethod != nullptr && index < m_LastMethod->parameters.size())
            m_LastMethod->parameters[index] = klass;
        return *this;
    }
    ClassBuilder& Attribute(System::Object* attribute)
    {
        Detail::AddAttribute(m_LastAttributes ? *m_LastAttributes : m_Class->attributes, attribute);
        return *this;
    }

private:
    template<class M, class U>
    uint32_t OffsetOf(M U::*member)
    {
        uint32_t offset = Detail::OffsetOfMember(member);
        // Value types have no header of their own; offsets count from the start of a boxed object.
        return kIsManagedReference<T> ? offset : offset + kObjectHeaderSize;
    }
    template<auto F>
    Script::Method* AddNative(const char* name, uint16_t flags)
    {
        typedef Detail::FunctionTraits<decltype(F)> Traits;
        if constexpr (Traits::kStatic)
            flags |= kMethodStatic;
        Class* returnType = TypeClassOf<typename Traits::Return>();
        Script::Method* method = Detail::AddMethod(m_Class, name, returnType, flags, &Detail::InvokerOf<F>);
        if constexpr (std::is_void_v<typename Traits::Return> && std::tuple_size_v<typename Traits::Arguments> == 0)
            method->plainInvoker = &Detail::PlainInvokerOf<F>;
        Detail::AppendParameterClasses<typename Traits::Arguments>(
            method->parameters, std::make_index_sequence<std::tuple_size_v<typename Traits::Arguments>>{});
        for (Class* parameter : method->parameters)
            if (parameter == nullptr)
                Detail::ReportUnregisteredType(m_Class, name);
        if (returnType == nullptr)
            Detail::ReportUnregisteredType(m_Class, name);
        m_LastAttributes = &method->attributes;
        m_LastMethod = method;
        return method;
    }

    Class* m_Class;
    DynamicArray<AttributeRecord>* m_LastAttributes = nullptr;
    Script::Method* m_LastMethod = nullptr;
};

// Registers the C++ type T in the image: fill names and describes it. Returns the class.
template<class T>
Class* RegisterClass(Image* image, void (*fill)(ClassBuilder<T>&))
{
    constexpr bool valueType = !kIsManagedReference<T>;
    Class* defaultParent = std::is_enum_v<T> ? Detail::EnumRootClass()
                           : valueType        ? Detail::ValueTypeRootClass()
                                              : Detail::ObjectRootClass();
    uint32_t size = 0;
    if constexpr (!std::is_void_v<T>)
        size = sizeof(T);
    Class* klass = Detail::BeginClass(image, size, valueType, std::is_enum_v<T>, defaultParent);
    ClassSlot<T>::value = klass;
    if constexpr (std::is_enum_v<T>)
        klass->elementClass = ClassSlot<std::underlying_type_t<T>>::value;
    ClassBuilder<T> builder(klass);
    fill(builder);
    Detail::EndClass(klass);
    return klass;
}
// The same with the class's own ZANTH_REGISTER function.
template<class T>
Class* RegisterClass(Image* image)
{
    return RegisterClass<T>(image, &T::RegisterManagedClass);
}

} // namespace Script

#include "Platform/ScriptRuntime/Array.h"

template<class T>
template<class E, class U>
Script::ClassBuilder<T>& Script::ClassBuilder<T>::ArrayField(const char* name, System::Array* U::*member, uint16_t flags)
{
    Class* element = TypeClassOf<E>();
    return FieldOfClass(name, element ? GetArrayClass(element) : nullptr, OffsetOf(member), flags);
}

// Declares the class's registration function inside its class body.
#define ZANTH_MANAGED_CLASS(Type) \
public:                           \
    static void RegisterManagedClass(::Script::ClassBuilder<Type>& c)
// Defines it.
#define ZANTH_REGISTER(Type) void Type::RegisterManagedClass(::Script::ClassBuilder<Type>& c)

#define ZANTH_BUILDER_TYPE std::remove_reference_t<decltype(c)>::Type
// A field under its C++ name.
#define ZANTH_FIELD(name) c.Field(#name, &ZANTH_BUILDER_TYPE::name)
#define ZANTH_PRIVATE_FIELD(name) c.Field(#name, &ZANTH_BUILDER_TYPE::name, ::Script::kFieldPrivate)
// A method under its C++ name, and under another managed name (".ctor", an overload).
#define ZANTH_METHOD(name) c.template Method<&ZANTH_BUILDER_TYPE::name>(#name)
#define ZANTH_METHOD_AS(managedName, function) c.template Method<function>(managedName)
#define ZANTH_VIRTUAL(name) c.template Virtual<&ZANTH_BUILDER_TYPE::name>(#name)
