#pragma once

#include <type_traits>

// The two traits a type defined above this module specializes to take part in the transfer streams.
// Persistent pointers belong to the object model: it marks its pointer type with IsPPtrType and gives
// SerializeTraits<its pointer>::Transfer(pointer, transfer), which every stream calls for them.
template<class T> struct IsPPtrType : std::false_type {};
template<class T> struct SerializeTraits;
