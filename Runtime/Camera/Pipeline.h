#pragma once

#include "Runtime/ObjectModel/Component.h"

// A component without data or behaviour: asset files holding one load it as an inert component.
class Pipeline : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Pipeline, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Pipeline(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
};
