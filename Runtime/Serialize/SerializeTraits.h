#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/TransferFlags.h"

// How the streams see a field's type: basic numbers with their type names, persistent pointers,
// strings, sequences ("vector"), sets, maps and pairs; any other type transfers itself through its
// Transfer function and names itself with GetTypeString.

template<class T> struct BasicTypeName { static constexpr const char* kName = nullptr; };
template<> struct BasicTypeName<int32_t> { static constexpr const char* kName = "int"; };
template<> struct BasicTypeName<uint32_t> { static constexpr const char* kName = "unsigned int"; };
template<> struct BasicTypeName<float> { static constexpr const char* kName = "float"; };
template<> struct BasicTypeName<double> { static constexpr const char* kName = "double"; };
template<> struct BasicTypeName<bool> { static constexpr const char* kName = "bool"; };
template<> struct BasicTypeName<char> { static constexpr const char* kName = "char"; };
template<> struct BasicTypeName<int8_t> { static constexpr const char* kName = "SInt8"; };
template<> struct BasicTypeName<uint8_t> { static constexpr const char* kName = "UInt8"; };
template<> struct BasicTypeName<int16_t> { static constexpr const char* kName = "SInt16"; };
template<> struct BasicTypeName<uint16_t> { static constexpr const char* kName = "UInt16"; };
template<> struct BasicTypeName<long> { static constexpr const char* kName = "SInt64"; };
template<> struct BasicTypeName<unsigned long> { static constexpr const char* kName = "UInt64"; };
template<> struct BasicTypeName<long long> { static constexpr const char* kName = "SInt64"; };
template<> struct BasicTypeName<unsigned long long> { static constexpr const char* kName = "UInt64"; };

template<class T> inline constexpr bool kIsBasicSerializeType = BasicTypeName<T>::kName != nullptr;


template<class T> struct IsStringType : std::false_type {};
template<class Traits, class Alloc> struct IsStringType<std::basic_string<char, Traits, Alloc>> : std::true_type {};

template<class T> struct IsSequenceType : std::false_type {};
template<class T, class Alloc> struct IsSequenceType<std::vector<T, Alloc>> : std::true_type {};
template<class T, size_t Align> struct IsSequenceType<DynamicArray<T, Align>> : std::true_type {};

template<class T> struct IsSetType : std::false_type {};
template<class K, class C, class A> struct IsSetType<std::set<K, C, A>> : std::true_type {};

template<class T> struct IsMapType : std::false_type {};
template<class K, class V, class C, class A> struct IsMapType<std::map<K, V, C, A>> : std::true_type {};

template<class T> struct IsPairType : std::false_type {};
template<class A, class B> struct IsPairType<std::pair<A, B>> : std::true_type {};

// The element a container is read into and described by (a map's as a non-const pair).
template<class T, class = void> struct ContainerElement { typedef typename T::value_type Type; };
template<class K, class V, class C, class A> struct ContainerElement<std::map<K, V, C, A>>
{
    typedef std::pair<K, V> Type;
};

// The type name of a field.
template<class T>
const char* SerializeTypeName()
{
    if constexpr (std::is_enum_v<T>)
        return SerializeTypeName<std::underlying_type_t<T>>();
    else if constexpr (kIsBasicSerializeType<T>)
        return BasicTypeName<T>::kName;
    else if constexpr (IsStringType<T>::value)
        return "string";
    else if constexpr (IsSequenceType<T>::value)
        return "vector";
    else if constexpr (IsSetType<T>::value)
        return "set";
    else if constexpr (IsMapType<T>::value)
        return "map";
    else if constexpr (IsPairType<T>::value)
        return "pair";
    else
        return T::GetTypeString();
}

// False when a field of the type can hold no persistent pointer, so the remap stream skips it.
template<class T>
constexpr bool MightContainPPtr()
{
    if constexpr (std::is_enum_v<T> || kIsBasicSerializeType<T> || IsStringType<T>::value)
        return false;
    else if constexpr (IsPPtrType<T>::value)
        return true;
    else if constexpr (IsSequenceType<T>::value || IsSetType<T>::value || IsMapType<T>::value)
        return MightContainPPtr<typename ContainerElement<T>::Type>();
    else if constexpr (IsPairType<T>::value)
        return MightContainPPtr<typename T::first_type>() || MightContainPPtr<typename T::second_type>();
    else
        return true;
}

// Shorthand for the common case of a field transferred under its own name.
#define TRANSFER(x) transfer.Transfer(x, #x)
