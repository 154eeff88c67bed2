#pragma once

// System.Object, the header every managed object starts with, and allocation and boxing.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Script
{
struct Class;

// The class registered for a C++ type (set by registration, null before). Pointer types map to the
// class of what they point to.
template<class T>
struct ClassSlot
{
    static inline Class* value = nullptr;
};
template<class T>
inline Class* ClassOf()
{
    typedef std::remove_cv_t<std::remove_reference_t<T>> U;
    if constexpr (std::is_pointer_v<U>)
    {
        typedef std::remove_cv_t<std::remove_pointer_t<U>> P;
        if constexpr (std::is_void_v<P>)
            return ClassSlot<void*>::value; // System.IntPtr
        else
            return ClassSlot<P>::value;
    }
    else
        return ClassSlot<U>::value;
}
} // namespace Script

namespace System
{
struct String;
struct Exception;
struct Type;

// Root of every managed class: one word, the object's class.
struct Object
{
    Script::Class* klass;

    Script::Class* GetClass() const { return klass; }
};

// Base of managed value types and enums, for registration only (value types are plain structs).
struct ValueType
{
};
struct Enum
{
};
} // namespace System

namespace Script
{
// A zeroed object of the class, no constructor run. Throws OutOfMemoryException when the heap is full.
System::Object* NewObject(const Class* klass);

// A zeroed object of the registered class of T.
template<class T>
inline T* New()
{
    return static_cast<T*>(NewObject(ClassOf<T>()));
}

// A boxed copy of the value of a value class (size bytes at value); null for a null class.
System::Object* Box(const Class* valueClass, const void* value);
template<class T>
inline System::Object* Box(const T& value)
{
    return Box(ClassOf<T>(), &value);
}
// Address of a boxed value's bytes.
inline void* Unbox(System::Object* boxed)
{
    return reinterpret_cast<char*>(boxed) + sizeof(void*);
}
template<class T>
inline T& Unbox(System::Object* boxed)
{
    return *static_cast<T*>(Unbox(boxed));
}

// True when the object is not null and its class derives from (or implements) klass.
bool IsInstance(const System::Object* object, const Class* klass);
// The object as T when it is an instance of T's class, else null. An object of exactly that class,
// the common case, needs no walk up the parents.
template<class T>
inline T* As(System::Object* object)
{
    const Class* klass = ClassOf<T>();
    if (object != nullptr && object->klass == klass && klass != nullptr)
        return reinterpret_cast<T*>(object);
    return IsInstance(object, klass) ? reinterpret_cast<T*>(object) : nullptr;
}
// The object as T; throws InvalidCastException when it is not null and not an instance.
System::Object* CastChecked(System::Object* object, const Class* klass);
template<class T>
inline T* Cast(System::Object* object)
{
    return reinterpret_cast<T*>(CastChecked(object, ClassOf<T>()));
}

} // namespace Script
