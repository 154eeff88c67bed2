#pragma once

// A managed member bound to a native function, written once: one line beside the class defines the
// managed member's body (its slot), records its method for the class and, where the native lives in the
// same library, the native's registration by name with its type. Include in binding sources only.
//
//     ZANTH_MANAGED_CLASS_NAME(Mesh, "ZanthEngine.Mesh");                       // once per class
//     ZANTH_NATIVE(Mesh, set_vertices, (System::Array*), &Mesh_set_vertices);   // one line per member
//     ZANTH_STATIC_NATIVE(Mesh, Internal_Create, (Mesh*), &Mesh_Internal_Create);
//     ZANTH_NATIVE_BY_NAME(Time, get_time, ());   // the native is registered by name in another module
//
//     in the class's registration:     ZANTH_NATIVE_METHODS();   (every recorded method, in line order)
//     in registerInternalCalls:        Script::RegisterNativeMembers<ZanthEngine::Mesh>();
//
// The member is declared in the class as C++ callers see it; the line's parameter types are that
// declaration's (the compiler holds the two together), its return type comes from the declaration, and
// the native's type must be the one the slot calls through (a compile error names both otherwise). The
// call's name is "<managed class>::<member>"; of overloads, the line binds the one of its parameter types,
// and the call's name is shared, so only one overload of a name is bound to a native.

#include <cstddef>
#include <type_traits>

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace Script
{
// One line's record; records list themselves when the program starts, as slots do, and nothing is
// registered until the class's registration or the module's registerInternalCalls asks.
struct NativeMemberRecord
{
    const void* owner;                  // the class's tag (Detail::OwnerTag<C>::kTag)
    const char* name;                   // "<managed class>::<member>"
    const char* member;                 // the managed member's name
    void (*addMethod)(void* builder);   // adds the member to a ClassBuilder<C>
    InternalCallFunction native;        // null when another module registers it
    const InternalCallType* nativeType;
    NativeMemberRecord* next = nullptr;

    NativeMemberRecord(const void* owner, const char* name, const char* member, void (*addMethod)(void*),
                       InternalCallFunction native, const InternalCallType* nativeType);
};

namespace Detail
{
template<class C>
struct OwnerTag
{
    static constexpr char kTag = 0;
};

void AddNativeMethods(const void* owner, Class* klass, void* builder);
void RegisterNativeMembers(const void* owner);

// The managed signature a member calls through: `this` first for an instance member.
template<class M>
struct ManagedSignature;
template<class C, class R, class... A>
struct ManagedSignature<R (C::*)(A...)>
{
    typedef R (*Type)(C*, A...);
    typedef R Return;
};
template<class R, class... A>
struct ManagedSignature<R (*)(A...)>
{
    typedef R (*Type)(A...);
    typedef R Return;
};

// The member of the line's parameter types, among overloads of one name.
template<class... A>
struct MemberOf
{
    template<class C, class R>
    static constexpr auto Pick(R (C::*member)(A...))
    {
        return member;
    }
    template<class R>
    static constexpr auto Pick(R (*member)(A...))
    {
        return member;
    }
};

// "<class>::<member>" made at compile time from the site's two names.
constexpr size_t TextLength(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

template<class Site>
struct JoinedName
{
    static constexpr size_t kClassLength = TextLength(Site::ClassName());
    static constexpr size_t kMemberLength = TextLength(Site::kMember);
    struct Text
    {
        char chars[kClassLength + 2 + kMemberLength + 1];
    };
    static constexpr Text Make()
    {
        Text text{};
        size_t at = 0;
        for (size_t i = 0; i < kClassLength; ++i)
            text.chars[at++] = Site::ClassName()[i];
        text.chars[at++] = ':';
        text.chars[at++] = ':';
        for (size_t i = 0; i < kMemberLength; ++i)
            text.chars[at++] = Site::kMember[i];
        text.chars[at] = '\0';
        return text;
    }
    static constexpr Text kText = Make();
};

template<class Site>
struct NativeSite
{
    typedef typename ManagedSignature<std::remove_const_t<decltype(Site::kPointer)>>::Type Signature;
    typedef typename ManagedSignature<std::remove_const_t<decltype(Site::kPointer)>>::Return Return;
    static constexpr const char* Name() { return JoinedName<Site>::kText.chars; }
    static InternalCallSlot<Signature>& Slot() { return InternalCallSite<NativeSite, Signature>::slot; }

    template<class C>
    static void AddMethod(void* builder)
    {
        static_cast<ClassBuilder<C>*>(builder)->template Method<Site::kPointer>(Site::kMember);
    }

    // The native's registration: its function and type when this library holds it, else none.
    static InternalCallFunction Native()
    {
        if constexpr (std::is_same_v<decltype(Site::kNative), const std::nullptr_t>)
            return nullptr;
        else
        {
            static_assert(std::is_same_v<std::remove_const_t<decltype(Site::kNative)>,
                                         typename InternalCallSlot<Signature>::NativeFunction>,
                          "the native's type is not the one the managed member calls through");
            return reinterpret_cast<InternalCallFunction>(Site::kNative);
        }
    }
    static const InternalCallType* NativeType()
    {
        return &InternalCallTypeOf<typename InternalCallSlot<Signature>::NativeFunction>::kType;
    }
};
} // namespace Detail

// Adds every recorded method of C to its class, in line order; reports a line whose managed class is
// not the class being registered.
template<class C>
void AddNativeMethods(ClassBuilder<C>& builder)
{
    Detail::AddNativeMethods(&Detail::OwnerTag<C>::kTag, builder.GetClass(), &builder);
}
// Registers the natives of C's lines by name with their types.
template<class C>
void RegisterNativeMembers()
{
    Detail::RegisterNativeMembers(&Detail::OwnerTag<C>::kTag);
}
} // namespace Script

// "T0 pN, T1 pN-1, ..." and "pN, pN-1, ..." of a parenthesized list of up to 24 types.
#define ZANTH_NATIVE_COUNT(...) \
    ZANTH_NATIVE_COUNT_I(_ __VA_OPT__(, ) __VA_ARGS__, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, \
                         5, 4, 3, 2, 1, 0)
#define ZANTH_NATIVE_COUNT_I(_, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, \
                             a19, a20, a21, a22, a23, a24, N, ...)                                           \
    N
#define ZANTH_NATIVE_JOIN(a, b) ZANTH_NATIVE_JOIN_I(a, b)
#define ZANTH_NATIVE_JOIN_I(a, b) a##b
#define ZANTH_NATIVE_PARAMS(...) ZANTH_NATIVE_JOIN(ZANTH_NATIVE_P, ZANTH_NATIVE_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define ZANTH_NATIVE_ARGS(...) ZANTH_NATIVE_JOIN(ZANTH_NATIVE_A, ZANTH_NATIVE_COUNT(__VA_ARGS__))
#define ZANTH_NATIVE_P0()
#define ZANTH_NATIVE_A0
#define ZANTH_NATIVE_P1(t) t p0
#define ZANTH_NATIVE_A1 p0
#define ZANTH_NATIVE_P2(t, ...) t p1, ZANTH_NATIVE_P1(__VA_ARGS__)
#define ZANTH_NATIVE_A2 p1, ZANTH_NATIVE_A1
#define ZANTH_NATIVE_P3(t, ...) t p2, ZANTH_NATIVE_P2(__VA_ARGS__)
#define ZANTH_NATIVE_A3 p2, ZANTH_NATIVE_A2
#define ZANTH_NATIVE_P4(t, ...) t p3, ZANTH_NATIVE_P3(__VA_ARGS__)
#define ZANTH_NATIVE_A4 p3, ZANTH_NATIVE_A3
#define ZANTH_NATIVE_P5(t, ...) t p4, ZANTH_NATIVE_P4(__VA_ARGS__)
#define ZANTH_NATIVE_A5 p4, ZANTH_NATIVE_A4
#define ZANTH_NATIVE_P6(t, ...) t p5, ZANTH_NATIVE_P5(__VA_ARGS__)
#define ZANTH_NATIVE_A6 p5, ZANTH_NATIVE_A5
#define ZANTH_NATIVE_P7(t, ...) t p6, ZANTH_NATIVE_P6(__VA_ARGS__)
#define ZANTH_NATIVE_A7 p6, ZANTH_NATIVE_A6
#define ZANTH_NATIVE_P8(t, ...) t p7, ZANTH_NATIVE_P7(__VA_ARGS__)
#define ZANTH_NATIVE_A8 p7, ZANTH_NATIVE_A7
#define ZANTH_NATIVE_P9(t, ...) t p8, ZANTH_NATIVE_P8(__VA_ARGS__)
#define ZANTH_NATIVE_A9 p8, ZANTH_NATIVE_A8
#define ZANTH_NATIVE_P10(t, ...) t p9, ZANTH_NATIVE_P9(__VA_ARGS__)
#define ZANTH_NATIVE_A10 p9, ZANTH_NATIVE_A9
#define ZANTH_NATIVE_P11(t, ...) t p10, ZANTH_NATIVE_P10(__VA_ARGS__)
#define ZANTH_NATIVE_A11 p10, ZANTH_NATIVE_A10
#define ZANTH_NATIVE_P12(t, ...) t p11, ZANTH_NATIVE_P11(__VA_ARGS__)
#define ZANTH_NATIVE_A12 p11, ZANTH_NATIVE_A11
#define ZANTH_NATIVE_P13(t, ...) t p12, ZANTH_NATIVE_P12(__VA_ARGS__)
#define ZANTH_NATIVE_A13 p12, ZANTH_NATIVE_A12
#define ZANTH_NATIVE_P14(t, ...) t p13, ZANTH_NATIVE_P13(__VA_ARGS__)
#define ZANTH_NATIVE_A14 p13, ZANTH_NATIVE_A13
#define ZANTH_NATIVE_P15(t, ...) t p14, ZANTH_NATIVE_P14(__VA_ARGS__)
#define ZANTH_NATIVE_A15 p14, ZANTH_NATIVE_A14
#define ZANTH_NATIVE_P16(t, ...) t p15, ZANTH_NATIVE_P15(__VA_ARGS__)
#define ZANTH_NATIVE_A16 p15, ZANTH_NATIVE_A15
#define ZANTH_NATIVE_P17(t, ...) t p16, ZANTH_NATIVE_P16(__VA_ARGS__)
#define ZANTH_NATIVE_A17 p16, ZANTH_NATIVE_A16
#define ZANTH_NATIVE_P18(t, ...) t p17, ZANTH_NATIVE_P17(__VA_ARGS__)
#define ZANTH_NATIVE_A18 p17, ZANTH_NATIVE_A17
#define ZANTH_NATIVE_P19(t, ...) t p18, ZANTH_NATIVE_P18(__VA_ARGS__)
#define ZANTH_NATIVE_A19 p18, ZANTH_NATIVE_A18
#define ZANTH_NATIVE_P20(t, ...) t p19, ZANTH_NATIVE_P19(__VA_ARGS__)
#define ZANTH_NATIVE_A20 p19, ZANTH_NATIVE_A19
#define ZANTH_NATIVE_P21(t, ...) t p20, ZANTH_NATIVE_P20(__VA_ARGS__)
#define ZANTH_NATIVE_A21 p20, ZANTH_NATIVE_A20
#define ZANTH_NATIVE_P22(t, ...) t p21, ZANTH_NATIVE_P21(__VA_ARGS__)
#define ZANTH_NATIVE_A22 p21, ZANTH_NATIVE_A21
#define ZANTH_NATIVE_P23(t, ...) t p22, ZANTH_NATIVE_P22(__VA_ARGS__)
#define ZANTH_NATIVE_A23 p22, ZANTH_NATIVE_A22
#define ZANTH_NATIVE_P24(t, ...) t p23, ZANTH_NATIVE_P23(__VA_ARGS__)
#define ZANTH_NATIVE_A24 p23, ZANTH_NATIVE_A23

#define ZANTH_NATIVE_TYPES(...) __VA_ARGS__

// The call's arguments, with `this` first for an instance member.
#define ZANTH_NATIVE_WITH_THIS(...) this __VA_OPT__(, ZANTH_NATIVE_ARGS(__VA_ARGS__))
#define ZANTH_NATIVE_WITHOUT_THIS(...) ZANTH_NATIVE_ARGS(__VA_ARGS__)

// The managed name of Class for the lines that follow (a function found by argument lookup).
#define ZANTH_MANAGED_CLASS_NAME(Class, managedName) \
    [[maybe_unused]] static constexpr const char* ZanthManagedClassName(Class*) { return managedName; }

#define ZANTH_NATIVE_LINE(Class, member, params, native, arguments)                                               \
    namespace                                                                                                     \
    {                                                                                                             \
    struct ZanthNative_##Class##_##member                                                                         \
    {                                                                                                             \
        static constexpr const char* ClassName() { return ZanthManagedClassName(static_cast<Class*>(nullptr)); } \
        static constexpr const char* kMember = #member;                                                           \
        static constexpr auto kPointer = ::Script::Detail::MemberOf<ZANTH_NATIVE_TYPES params>::Pick(&Class::member);  \
        static constexpr auto kNative = native;                                                                   \
    };                                                                                                            \
    typedef ::Script::Detail::NativeSite<ZanthNative_##Class##_##member> ZanthNativeSite_##Class##_##member;     \
    const ::Script::NativeMemberRecord zanthNativeRecord_##Class##_##member{                                      \
        &::Script::Detail::OwnerTag<Class>::kTag, ZanthNativeSite_##Class##_##member::Name(), #member,           \
        &ZanthNativeSite_##Class##_##member::AddMethod<Class>, ZanthNativeSite_##Class##_##member::Native(),     \
        ZanthNativeSite_##Class##_##member::NativeType()};                                                        \
    }                                                                                                             \
    auto Class::member(ZANTH_NATIVE_PARAMS params) -> ZanthNativeSite_##Class##_##member::Return                  \
    {                                                                                                             \
        return ZanthNativeSite_##Class##_##member::Slot().Call(arguments params);                                 \
    }

// An instance member and a static member whose native is in this library.
#define ZANTH_NATIVE(Class, member, params, native) ZANTH_NATIVE_LINE(Class, member, params, native, ZANTH_NATIVE_WITH_THIS)
#define ZANTH_STATIC_NATIVE(Class, member, params, native) \
    ZANTH_NATIVE_LINE(Class, member, params, native, ZANTH_NATIVE_WITHOUT_THIS)
// The same, where another module registers the native under the line's name.
#define ZANTH_NATIVE_BY_NAME(Class, member, params) ZANTH_NATIVE_LINE(Class, member, params, nullptr, ZANTH_NATIVE_WITH_THIS)
#define ZANTH_STATIC_NATIVE_BY_NAME(Class, member, params) \
    ZANTH_NATIVE_LINE(Class, member, params, nullptr, ZANTH_NATIVE_WITHOUT_THIS)

// Inside a class's registration: the methods of its lines.
#define ZANTH_NATIVE_METHODS() ::Script::AddNativeMethods(c)
