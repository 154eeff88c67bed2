#pragma once

#include <string>

#include "Game/Corlith/Maze/MazeWorld.h"

// Turns an item's logical placement (tile units, height above the ground with gravity and bounces,
// eased scale and rotation, mirroring) into its object's pose and depth, and keeps its shadow.

namespace Corlith
{
class Item;
class Maze;

class ItemPositionBehaviour
{
public:
    Maze* maze = nullptr;
    Item* item = nullptr;
    float rotationPivotOffset = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float vOffset = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float rotation = 0.0f;
    float targetRotation = 0.0f;
    float rotationSpeed = 10.0f;
    float scale = 0.0f;
    float targetScale = 0.0f;
    float scaleSpeed = 10.0f;
    float height = 0.0f;
    float heightSpeed = 0.0f;
    float gravity = 150.0f;
    float bounce = 0.5f;
    float zBonus = 0.0f;
    bool flipHorizontal = false;
    bool flipVertical = false;
    std::string shadowFrame;
    MazeObjectPtr shadow;
    bool needsUpdate = false;

    void SetPosition(const Vector2f& newPosition);
    void Translate(const Vector2f& delta);
    void SetHeight(float newHeight);
    void SetHeightSpeed(float newHeightSpeed);
    void Scale(float newScale, float time);
    void Rotate(float newRotation, float time);
    void SetZBonus(float newZBonus);
    void SetPivot(const Vector2f& newPivot);
    void FlipVertical(bool newFlipVertical);
    // Also lays out the item's sub-sprites front to back (reversed when mirrored).
    void FlipHorizontal(bool newFlipHorizontal);
    // Replaces the shadow; null or empty leaves none.
    void SetShadow(const std::string* shadowName);

    void Start() { DoAnActualUpdate(); }
    // One step when a change is pending; whether another is needed.
    bool CustomUpdate();
    // Recomputes the pose for the frame time of the maze's frame.
    void DoAnActualUpdate();
    float GetZ() const;
    Vector2f Position() const { return Vector2f(x, y); }

private:
    void Mark();
};
} // namespace Corlith
