#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviour.h"

class Camera;

// A screen-space GUI element: placed by its transform in normalised screen coordinates (x and y from 0 at
// the left and bottom to 1), covering the elements of smaller local z. It is in the registry while it is
// enabled and active (changes apply at the next GUI layer render).
class GUIElement : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit GUIElement(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    void AddToManager() override;
    void RemoveFromManager() override;
    // Draws the element for a camera's pixel rectangle.
    virtual void Render(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels for a camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    // Left and bottom edges inside, right and top edges outside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

// Draws the registered GUI elements for the camera of its game object, and finds the element under a
// screen point.
class GUILayer : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit GUILayer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    static void InitializeClass();
    static void CleanupClass();
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the queued registrations and draws the elements in the camera's culling mask, smaller local
    // z first.
    void Render();
    // The element under the screen position with the greatest local z, never one on layer 2; null when none.
    GUIElement* HitTest(const Vector2f& screenPosition);
};

// The registry's size after the last applied changes (for tests).
int GetRegisteredGUIElementCount();
