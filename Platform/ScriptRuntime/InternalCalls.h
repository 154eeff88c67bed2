#pragma once

// The internal-call table: managed methods without a managed body are bound by name to native
// functions. Names are "Namespace.Class::Method", optionally followed by the parameter list,
// "(System.String,System.Single)". The table is filled before scripts run and never shrinks.
//
// Every entry carries its native function's type, and every call site states the type it calls
// through; a slot checks the two when it resolves, so a call never goes through a pointer of another
// function type. The managed side writes its own signature: engine objects travel as System::Object*
// (strings, arrays, types and exceptions as themselves), enums as their underlying integer, and value
// types that name a native twin in InternalCallValue<T> as that twin.
//
//     native side:   Script::RegisterInternalCall("ZanthEngine.Transform::get_childCount", &Transform_get_childCount);
//     managed side:  int32_t Transform::get_childCount()
//                    { ZANTH_INTERNAL_CALL(int32_t (*)(Transform*), "ZanthEngine.Transform::get_childCount()", this); }
//
// A member that only makes the call is written as one line instead (NativeMembers.h), which gives the
// slot, the class's method and the native's registration together.

#include <atomic>
#include <bit>
#include <type_traits>

namespace System
{
struct Object;
struct String;
struct Array;
struct Type;
struct Exception;
} // namespace System

namespace Script
{
typedef void (*InternalCallFunction)();

// The identity of one native function type; one record per type in the program.
struct InternalCallType
{
    const char* (*describe)(); // the compiler's text naming the type, for messages
};

template<class F>
struct InternalCallTypeOf
{
    static const char* Describe() { return __PRETTY_FUNCTION__; }
    static constexpr InternalCallType kType{&Describe};
};

bool SameInternalCallType(const InternalCallType& a, const InternalCallType& b);

// Enters a name with its function and that function's type; a name registered again takes the later one.
void RegisterInternalCall(const char* name, InternalCallFunction function, const InternalCallType& type);
template<class R, class... A>
void RegisterInternalCall(const char* name, R (*function)(A...))
{
    RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function), InternalCallTypeOf<R (*)(A...)>::kType);
}

struct InternalCallEntry
{
    InternalCallFunction function = nullptr;
    const InternalCallType* type = nullptr;
};
// The entry of a lookup name: the whole name, else the name cut at its first "(", else an empty entry.
InternalCallEntry ResolveInternalCall(const char* lookupName);
// The function of a lookup name if it is registered with exactly the type F, else null.
template<class F>
F ResolveInternalCallAs(const char* lookupName)
{
    InternalCallEntry entry = ResolveInternalCall(lookupName);
    if (entry.function == nullptr || !SameInternalCallType(*entry.type, InternalCallTypeOf<F>::kType))
        return nullptr;
    return reinterpret_cast<F>(entry.function);
}
// The number of names registered.
int GetInternalCallCount();

// Throws MissingMethodException naming the call: the answer when the resolver finds nothing.
[[noreturn]] void ThrowUnresolvedInternalCall(const char* lookupName);

// ----- how managed types cross to native functions ---------------------------------------------------

// Specialized for a managed value type read in place as a native one of the same bytes:
//     template<> struct Script::InternalCallValue<ZanthEngine::Vector3> { typedef Vector3f Native; };
template<class T>
struct InternalCallValue
{
};

namespace Marshal
{
template<class T>
concept HasNativeValue = requires { typename InternalCallValue<T>::Native; };

template<class T>
constexpr bool IsPassedAsItself = std::is_same_v<T, System::Object> || std::is_same_v<T, System::String> ||
                                  std::is_same_v<T, System::Array> || std::is_same_v<T, System::Type> ||
                                  std::is_base_of_v<System::Exception, T>;

template<class T>
concept EngineObject = std::is_class_v<T> && std::is_base_of_v<System::Object, T> && !IsPassedAsItself<T>;

template<class To, class From>
To Bits(const From& value)
{
    static_assert(sizeof(To) == sizeof(From), "a managed value type and its native twin differ in size");
    return std::bit_cast<To>(value);
}

// One parameter: Native is what the native function takes, Pass(value) what is handed over. A holder
// lives until the end of the call, so a written reference goes back to the managed value.
template<class P>
struct Argument
{
    typedef P Native;
    P value;
    Native Pass() { return static_cast<P&&>(value); }
};
template<EngineObject T>
struct Argument<T*>
{
    typedef System::Object* Native;
    T* value;
    Native Pass() { return value; }
};
template<class E>
    requires std::is_enum_v<E>
struct Argument<E>
{
    typedef std::underlying_type_t<E> Native;
    E value;
    Native Pass() { return Native(value); }
};
template<HasNativeValue V>
struct Argument<V>
{
    typedef typename InternalCallValue<V>::Native Native;
    const V& value;
    Native Pass() { return Bits<Native>(value); }
};
template<HasNativeValue V>
struct Argument<const V&>
{
    typedef const typename InternalCallValue<V>::Native& Native;
    typename InternalCallValue<V>::Native copy;
    explicit Argument(const V& value) : copy(Bits<typename InternalCallValue<V>::Native>(value)) {}
    Native Pass() { return copy; }
};
template<HasNativeValue V>
struct Argument<V&>
{
    typedef typename InternalCallValue<V>::Native& Native;
    V& value;
    typename InternalCallValue<V>::Native copy;
    explicit Argument(V& v) : value(v), copy(Bits<typename InternalCallValue<V>::Native>(v)) {}
    ~Argument() { value = Bits<V>(copy); }
    Argument(const Argument&) = delete;
    Native Pass() { return copy; }
};

// The result: Native is what the native function returns, Take(native) the managed value.
template<class R>
struct Result
{
    typedef R Native;
    static R Take(Native value) { return static_cast<Native&&>(value); }
};
template<>
struct Result<void>
{
    typedef void Native;
};
template<EngineObject T>
struct Result<T*>
{
    typedef System::Object* Native;
    static T* Take(Native value) { return static_cast<T*>(value); }
};
template<class E>
    requires std::is_enum_v<E>
struct Result<E>
{
    typedef std::underlying_type_t<E> Native;
    static E Take(Native value) { return E(value); }
};
template<HasNativeValue V>
struct Result<V>
{
    typedef typename InternalCallValue<V>::Native Native;
    static V Take(const Native& value) { return Bits<V>(value); }
};
} // namespace Marshal

// ----- slots -------------------------------------------------------------------------------------

// What every slot shares. Slots are static and list themselves when the program starts, so a test can
// resolve every call the program makes (CheckInternalCallSlots).
class InternalCallSlotBase
{
public:
    const char* GetName() const { return m_Name; }
    // The native function type this slot calls through.
    const InternalCallType& GetType() const { return *m_Type; }
    const InternalCallSlotBase* GetNext() const { return m_Next; }
    static const InternalCallSlotBase* GetFirst();

protected:
    InternalCallSlotBase(const char* lookupName, const InternalCallType& type);
    InternalCallFunction Get()
    {
        InternalCallFunction function = m_Function.load(std::memory_order_acquire);
        return function != nullptr ? function : Resolve();
    }

private:
    // Finds the entry and checks its type; throws MissingMethodException naming the call (and both
    // types when they differ) instead of calling through a wrong type.
    InternalCallFunction Resolve();

    const char* m_Name;
    const InternalCallType* m_Type;
    InternalCallSlotBase* m_Next;
    std::atomic<InternalCallFunction> m_Function{nullptr};
};

// Checks every slot in the program against the table without keeping the answers: reports each name
// that is not registered or registered with another type, and returns how many there are.
int CheckInternalCallSlots(void (*report)(const char* message, void* userData), void* userData);

// The slot of one managed method; F is the managed signature as a function pointer type.
template<class F>
class InternalCallSlot;

template<class R, class... A>
class InternalCallSlot<R (*)(A...)> : public InternalCallSlotBase
{
public:
    typedef typename Marshal::Result<R>::Native (*NativeFunction)(typename Marshal::Argument<A>::Native...);

    explicit InternalCallSlot(const char* lookupName) : InternalCallSlotBase(lookupName, InternalCallTypeOf<NativeFunction>::kType) {}

    R Call(A... arguments)
    {
        NativeFunction function = reinterpret_cast<NativeFunction>(Get());
        if constexpr (std::is_void_v<R>)
            function(Marshal::Argument<A>{arguments}.Pass()...);
        else
            return Marshal::Result<R>::Take(function(Marshal::Argument<A>{arguments}.Pass()...));
    }
};

// One slot per call site (Site is a class local to the calling function), made when the program starts.
template<class Site, class F>
struct InternalCallSite
{
    static InternalCallSlot<F> slot;
};
template<class Site, class F>
InternalCallSlot<F> InternalCallSite<Site, F>::slot{Site::Name()};
} // namespace Script

// The body of a managed method bound to an internal call, in the managed method's own terms:
//     bool Object::CompareBaseObjectsInternal(Object* a, Object* b)
//     { ZANTH_INTERNAL_CALL(bool (*)(Object*, Object*), "ZanthEngine.Object::CompareBaseObjectsInternal(ZanthEngine.Object,ZanthEngine.Object)", a, b); }
#define ZANTH_INTERNAL_CALL(FunctionType, lookupName, ...)                                 \
    struct ZanthInternalCallSite                                                           \
    {                                                                                      \
        static constexpr const char* Name() { return lookupName; }                         \
    };                                                                                     \
    return ::Script::InternalCallSite<ZanthInternalCallSite, FunctionType>::slot.Call(__VA_ARGS__)
