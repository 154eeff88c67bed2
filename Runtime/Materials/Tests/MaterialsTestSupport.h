#pragma once

// Shared by the materials tests: the engine started with the modules these classes need, a recording
// device installed, helpers for the binary streams and for the project's colour space.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/Object.h"

// Starts the engine once per process and installs the returned recording device as the current device.
RecordingGfxDevice& StartMaterialsTests();

template<class T>
T* ProduceObject()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// An object's fields written with the binary write stream and read back into another object.
std::vector<uint8_t> WriteObject(Object& object);
void ReadObject(Object& object, std::vector<uint8_t>& bytes);

// A linear project for the lifetime of the guard.
struct LinearColorSpaceScope
{
    LinearColorSpaceScope();
    ~LinearColorSpaceScope();
};
