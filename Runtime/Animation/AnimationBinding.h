#pragma once

#include <cstdint>

class Object;

// The ELF hash of a string (bytes taken as signed chars), the legacy binding's key hash.
uint32_t ElfHash(const char* text);
// Resolves an attribute of a target object to the address written and its kind; false when unbound.
bool BindCurve(int classID, Object& target, const char* attribute, void*& pointer, int& kind);
// Drops the generated field layouts kept for generic bindings.
void ClearBoundCurveLayoutCache();
