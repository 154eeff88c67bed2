#pragma once

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Object.h"

// Records the class callbacks of the core classes in their fixed order, then the classes of every
// started engine module (its descriptor's registerClasses, in list order), then every id of the class table still without a record (the
// classes of modules not linked or not built yet). Object::InitializeAllClasses runs them afterwards.
void RegisterAllClasses();

// The factory of a concrete class: a new T under the label.
template<class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    return ZANTH_NEW(T, label)(label, mode);
}

// The factory of an abstract class.
inline Object* ProduceAbstractObject(MemoryLabel, ObjectCreationMode) { return nullptr; }

// The kind argument of RegisterObjectClass.
inline constexpr bool kConcreteClass = false;
inline constexpr bool kAbstractClass = true;

// The body of T::RegisterClass: registers T's base first when it is missing, then T with its size
// and factory (kConcreteClass) or without one (kAbstractClass).
template<class T>
void RegisterObjectClass(bool isAbstract)
{
    if (Object::FindClassRecord(T::Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(T::Super::kClassID);
    Object::RegisterClass(T::kClassID, T::Super::kClassID, T::GetClassStringStatic(), int(sizeof(T)),
                          isAbstract ? &ProduceAbstractObject : &ProduceObject<T>, isAbstract);
}
