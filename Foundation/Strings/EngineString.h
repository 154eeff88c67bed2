#pragma once

#include <string>
#include <string_view>

#include "Foundation/Memory/StlAllocator.h"

// The engine's strings: storage from the memory manager under "String" (EngineString) or from the
// calling thread's temporary stack (TempString).
typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemString>> EngineString;
typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemTempAlloc>> TempString;
