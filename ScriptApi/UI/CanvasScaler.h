/*
 * Declares the scaler's settings, its working state and the handlers that turn one into the other.
 * Property setters only store a value; it takes effect at the next Handle, normally from Update.
 */
#pragma once

// Chooses a root canvas's scale factor and reference pixels per unit every frame, so one layout fits
// screens of different sizes and densities; values reach the canvas only when they change.

#include <cstdint>

#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine::UI
{
struct CanvasScaler : EventSystems::UIBehaviour
{
    // Kept in m_UiScaleMode as a plain int32_t, so a value outside this list is possible and
    // Handle then changes nothing.
    enum ScaleMode : int32_t
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    enum ScreenMatchMode : int32_t
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };
    enum Unit : int32_t
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };
    // Must stay 2, because HandleScaleWithScreenSize takes its logarithms with std::log2 and
    // raises this base to undo them.
    static constexpr float kLogBase = 2;

    int32_t m_UiScaleMode;
    float m_ReferencePixelsPerUnit;
    // Read only in ConstantPixelSize mode; the result of the other modes is not stored here.
    float m_ScaleFactor;
    // Both axes are divisors, so a zero axis yields no usable scale.
    Vector2 m_ReferenceResolution;
    int32_t m_ScreenMatchMode;
    float m_MatchWidthOrHeight;
    int32_t m_PhysicalUnit;
    // Used when the screen reports no positive density.
    float m_FallbackScreenDPI;
    float m_DefaultSpriteDPI;
    // Serves as the scale factor of world-space canvases only.
    float m_DynamicPixelsPerUnit;
    Canvas* m_Canvas;
    // Last values handed to the canvas, written only by the two setters.
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void Ctor();
#define ZANTH_SCALER_PROPERTY(type, name, field) \
    type get_##name() { return field; }          \
    void set_##name(type value) { field = value; }
    ZANTH_SCALER_PROPERTY(int32_t, uiScaleMode, m_UiScaleMode)
    ZANTH_SCALER_PROPERTY(float, referencePixelsPerUnit, m_ReferencePixelsPerUnit)
    ZANTH_SCALER_PROPERTY(float, scaleFactor, m_ScaleFactor)
    ZANTH_SCALER_PROPERTY(Vector2, referenceResolution, m_ReferenceResolution)
    ZANTH_SCALER_PROPERTY(int32_t, screenMatchMode, m_ScreenMatchMode)
    ZANTH_SCALER_PROPERTY(float, matchWidthOrHeight, m_MatchWidthOrHeight)
    ZANTH_SCALER_PROPERTY(int32_t, physicalUnit, m_PhysicalUnit)
    ZANTH_SCALER_PROPERTY(float, fallbackScreenDPI, m_FallbackScreenDPI)
    ZANTH_SCALER_PROPERTY(float, defaultSpriteDPI, m_DefaultSpriteDPI)
    ZANTH_SCALER_PROPERTY(float, dynamicPixelsPerUnit, m_DynamicPixelsPerUnit)
#undef ZANTH_SCALER_PROPERTY

    void OnEnable();
    void OnDisable();
    void Update() { Handle(); }
    void Handle();
    void HandleWorldCanvas();
    void HandleConstantPixelSize();
    void HandleScaleWithScreenSize();
    void HandleConstantPhysicalSize();
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
};

void RegisterCanvasScaler(Script::Image* image);
} // namespace ZanthEngine::UI
