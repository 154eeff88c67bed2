#pragma once

#include <type_traits>

#include "Foundation/Memory/AllocationRun.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassTable.h"
#include "Runtime/ObjectModel/Object.h"

// Class registration, in three steps that a start-up runs in this order:
//   RegisterCoreClasses           the classes the object model builds, with their callbacks
//   the modules' registrations    each started engine module's registerClasses, in list order, where
//                                 it records its own classes (RegisterModuleClass<T>)
//   RegisterRemainingTableClasses every id of the class table still without callbacks (the classes
//                                 of modules not linked or not built yet)
// Object::InitializeAllClasses runs the recorded register callbacks afterwards.
void RegisterCoreClasses();
void RegisterRemainingTableClasses();
// The three steps.
void RegisterAllClasses();

// The factory of a concrete class: a new T under the label. While a file produces its objects they are
// carved from the run it holds, here without the labelled new's call.
template<class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    T* object = nullptr;
    if (AllocationRun* run = t_CurrentAllocationRun; run != nullptr && run->GetLabel() == label && alignof(T) <= 16)
        if (void* memory = run->Take(sizeof(T), 16))
            object = new (memory) T(label, mode);
    if (object == nullptr)
        object = ZANTH_NEW(T, label)(label, mode);
    if (object != nullptr)
        object->SetProducedClassIDBits(T::kClassID);
    return object;
}

// The factory of an abstract class.
inline Object* ProduceAbstractObject(MemoryLabel, ObjectCreationMode) { return nullptr; }

// The kind argument of RegisterObjectClass.
inline constexpr bool kConcreteClass = false;
inline constexpr bool kAbstractClass = true;

// True for a class with its own ZANTH_DECLARE_OBJECT_CLASS: one without it would be registered under
// its base's id and name.
template<class T>
concept DeclaresItsObjectClass = std::is_same_v<typename T::DeclaredClass, T>;

// True when the class list knows nothing of T's id or gives it T's base.
template<class T>
inline constexpr bool kMatchesClassList =
    ClassTableBaseID(T::kClassID) == -2 || ClassTableBaseID(T::kClassID) == T::Super::kClassID;

// Fails to compile for a class registered without its declaration macro, or with another base than
// the class list gives it.
template<class T>
constexpr void CheckClassDeclaration()
{
    static_assert(DeclaresItsObjectClass<T>, "a registered class needs its own ZANTH_DECLARE_OBJECT_CLASS(Class, Base)");
    static_assert(kMatchesClassList<T>, "the class's base differs from its entry in the class list");
}

// The body of T::RegisterClass: registers T's base first when it is missing, then T with its size
// and factory (kConcreteClass) or without one (kAbstractClass).
template<class T>
void RegisterObjectClass(bool isAbstract)
{
    CheckClassDeclaration<T>();
    if (Object::FindClassRecord(T::Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(T::Super::kClassID);
    Object::RegisterClass(T::kClassID, T::Super::kClassID, T::GetClassStringStatic(), int(sizeof(T)),
                          isAbstract ? &ProduceAbstractObject : &ProduceObject<T>, isAbstract);
}

// How a module registers one of its classes during class registration: records T's own RegisterClass
// and the given start-up and shut-down steps under T's id, replacing the class table's entry.
template<class T>
void RegisterModuleClass(ClassCallback* initialize = nullptr, ClassCallback* postInitialize = nullptr,
                         ClassCallback* cleanup = nullptr)
{
    CheckClassDeclaration<T>();
    Object::RegisterClassCallbacks(T::kClassID, &T::RegisterClass, initialize, postInitialize, cleanup);
}
