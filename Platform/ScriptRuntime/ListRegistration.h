/*
 * Builds the class record that lets managed code and lookups by name reach one List<T>
 * instantiation, binding its fields and methods to the C++ members.
 */
#pragma once

// Registration of List<T> instantiations (include where an instantiation is registered).

#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace Script
{
template<class T>
Class* RegisterList(Image* image)
{
    typedef System::Collections::Generic::List<T> L;
    Class* klass = RegisterClass<L>(image, [](ClassBuilder<L>& c) {
        c.Name("System.Collections.Generic", "List`1").Serializable();
        // Ties the record to the shared definition with T's class as its single argument, since
        // the name "List`1" is the same for all instantiations.
        c.GenericInstanceOf(GetListDefinition(), {TypeClassOf<T>()});
        c.Field("_size", &L::_size, kFieldPrivate);
        // The member is declared as a plain Array*, so the element type has to be given here.
        c.template ArrayField<T>("_items", &L::_items, kFieldPrivate);
        c.Field("_version", &L::_version, kFieldPrivate);
        // The casts choose between the two Ctor overloads, which both register as ".ctor".
        ZANTH_METHOD_AS(".ctor", static_cast<void (L::*)()>(&L::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (L::*)(int32_t)>(&L::Ctor));
        ZANTH_METHOD(get_Count);
        ZANTH_METHOD(get_Capacity);
        ZANTH_METHOD(get_Item);
        ZANTH_METHOD(set_Item);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(Insert);
        ZANTH_METHOD(RemoveAt);
        ZANTH_METHOD(Remove);
        ZANTH_METHOD(Clear);
        ZANTH_METHOD(IndexOf);
        ZANTH_METHOD(Contains);
        ZANTH_METHOD(ToArray);
    });
    // Runs once RegisterClass has returned the record.
    RegisterGenericInstance(klass);
    return klass;
}
} // namespace Script
