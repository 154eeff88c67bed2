/*
 * Builds the runtime class for one Dictionary<K, V> instantiation. The builder callback describes
 * fields and methods, ties the class to the open two-parameter definition and names K and V as its
 * arguments; the finished class is then recorded as a generic instance. The callback reads
 * GetDictionaryDefinition(), so the definition has to be registered first, as the core library
 * does before its own instantiation.
 */
#pragma once

// Registration of Dictionary<K, V> instantiations (include where an instantiation is registered).

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace Script
{
template<class K, class V>
Class* RegisterDictionary(Image* image)
{
    typedef System::Collections::Generic::Dictionary<K, V> D;
    Class* klass = RegisterClass<D>(image, [](ClassBuilder<D>& c) {
        c.Name("System.Collections.Generic", "Dictionary`2").Serializable();
        // The argument order is K, then V. GetDictionaryDefinition() returns null until the core
        // library has assigned it.
        c.GenericInstanceOf(GetDictionaryDefinition(), {TypeClassOf<K>(), TypeClassOf<V>()});
        c.template ArrayField<int32_t>("_buckets", &D::_buckets, kFieldPrivate);
        c.template ArrayField<int32_t>("_next", &D::_next, kFieldPrivate);
        c.template ArrayField<int32_t>("_hashes", &D::_hashes, kFieldPrivate);
        c.template ArrayField<K>("_keys", &D::_keys, kFieldPrivate);
        c.template ArrayField<V>("_values", &D::_values, kFieldPrivate);
        c.Field("_count", &D::_count, kFieldPrivate);
        c.Field("_freeList", &D::_freeList, kFieldPrivate);
        c.Field("_freeCount", &D::_freeCount, kFieldPrivate);
        c.Field("_version", &D::_version, kFieldPrivate);
        // Ctor is overloaded, so a cast picks the one whose address is taken.
        ZANTH_METHOD_AS(".ctor", static_cast<void (D::*)()>(&D::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (D::*)(int32_t)>(&D::Ctor));
        ZANTH_METHOD(get_Count);
        ZANTH_METHOD(ContainsKey);
        ZANTH_METHOD(TryGetValue);
        ZANTH_METHOD(get_Item);
        ZANTH_METHOD(set_Item);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(Remove);
        ZANTH_METHOD(Clear);
    });
    RegisterGenericInstance(klass);
    return klass;
}
} // namespace Script
