#pragma once

// The native values behind the managed RectOffset, GUIStyleState and GUIStyle. Script data stores them
// (the transfers below); the immediate-mode GUI draws and measures with them.

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeGenerateTransfer;
typedef int32_t InstanceID;

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
};

struct GUIStyleState
{
    InstanceID background = 0; // a Texture2D
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    enum { kStateCount = 8 };

    EngineString name;
    GUIStyleState states[kStateCount]; // normal, hover, active, focused, then the four "on" states
    RectOffset border, margin, padding, overflow;
    InstanceID font = 0;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    uint8_t wordWrap = 0;
    uint8_t richText = 1;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    Vector2f clipOffset{0.0f, 0.0f}; // set by scrolling text fields; not serialized
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    uint8_t stretchWidth = 1;
    uint8_t stretchHeight = 0;

    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    // The nine references, the eight backgrounds first, then the font; written back when the transfer does.
    void RemapPPtrs(PPtrRemapTransfer& transfer);
    static void TransferTypeTree(TypeTreeGenerateTransfer& transfer);
};
