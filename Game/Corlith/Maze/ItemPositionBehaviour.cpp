/*
 * Turns an item's place, height, scale, rotation and flips into the transform of its root object
 * and shadow. The setters only store values and call Mark, which queues the item with the maze.
 * CustomUpdate then does the work and keeps asking for more frames until height, scale and
 * rotation have come to rest.
 */
#include "Game/Corlith/Maze/ItemPositionBehaviour.h"

#include <cmath>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"

namespace Corlith
{
namespace
{
constexpr float kSettled = 0.0000001f;

// Expects an axis of length 1. Dividing by 360 gives the half angle a quaternion needs: 180
// degrees becomes pi / 2, so the sine is 1 and the cosine 0.
Quaternionf AboutAxis(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.14159265358979f / 360.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Exponential easing toward the target, clamped there.
void Ease(float& value, float target, float rate, float dt)
{
    // From 0 to 1 at rate 10, a dt of 0.05 gives 0.5. A dt of 0.2 would reach 2 and is held at 1,
    // so a long frame cannot overshoot.
    if (value < target)
        value = std::fmin(value + (target - value) * rate * dt, target);
    else if (value > target)
        value = std::fmax(value + (target - value) * rate * dt, target);
}
} // namespace

void ItemPositionBehaviour::Mark()
{
    needsUpdate = true;
    if (maze != nullptr && item != nullptr)
        maze->NeedsUpdate(*item);
}

void ItemPositionBehaviour::SetPosition(const Vector2f& p)
{
    x = p.x;
    y = p.y;
    Mark();
}

void ItemPositionBehaviour::Translate(const Vector2f& d)
{
    x += d.x;
    y += d.y;
    Mark();
}

void ItemPositionBehaviour::SetHeight(float newHeight)
{
    height = newHeight;
    Mark();
}

void ItemPositionBehaviour::SetHeightSpeed(float newHeightSpeed)
{
    heightSpeed = newHeightSpeed;
    // The update applies height speed only above the ground, so an item at rest is lifted slightly
    // or it would never take off.
    if (height <= 0)
        height = 0.001f;
    Mark();
}

void ItemPositionBehaviour::Scale(float newScale, float time)
{
    targetScale = newScale;
    // A time near zero jumps straight to the target, which also avoids the division. Otherwise a
    // time of 2 gives a rate of 5.
    if (time < kSettled)
        scale = newScale;
    else
        scaleSpeed = 10.0f / time;
    Mark();
}

// Angles are eased as plain numbers, not along the shortest way, so 360 to 0 is a whole turn.
void ItemPositionBehaviour::Rotate(float newRotation, float time)
{
    targetRotation = newRotation;
    if (time < kSettled)
        rotation = newRotation;
    else
        rotationSpeed = 10.0f / time;
    Mark();
}

void ItemPositionBehaviour::SetZBonus(float newZBonus)
{
    zBonus = newZBonus;
    Mark();
}

void ItemPositionBehaviour::SetPivot(const Vector2f& p)
{
    pivotX = p.x;
    pivotY = p.y;
    Mark();
}

void ItemPositionBehaviour::FlipVertical(bool value)
{
    flipVertical = value;
    Mark();
}

void ItemPositionBehaviour::FlipHorizontal(bool value)
{
    flipHorizontal = value;
    if (item != nullptr)
        for (std::size_t i = 0; i < item->sprites.size(); ++i)
        {
            // The half turn that draws a flipped item also reverses z, so the layer offsets change
            // sign to keep the sprites in the same order.
            const float yi = (i == 1 && item->type == "hero") ? -0.02f : 0.0f;
            item->sprites[i]->SetLocalPosition(Vector3f(0, yi, value ? float(i) : -float(i)));
        }
    Mark();
}

void ItemPositionBehaviour::SetShadow(const std::string* shadowName)
{
    shadow.reset();
    if (shadowName != nullptr && !shadowName->empty())
    {
        shadow = GetIMazeView().NewObject(nullptr);
        shadow->SetSprite(*shadowName);
        shadow->SetPosition(Vector3f(x, y, GetZ() + 1));
    }
    Mark();
}

// Depth grows by 1 per column and by the grid's width per row. On a 10 by 8 grid with tiles of
// size 1, position (3, 2) gives 3 + 20 - 80 - 520 = -577 without a bonus. A carried item uses its
// carrier's place, so both sort together.
float ItemPositionBehaviour::GetZ() const
{
    float px = x, py = y;
    if (item != nullptr && Alive(item->carriedBy))
    {
        px = item->carriedBy->position.x;
        py = item->carriedBy->position.y;
    }
    const float tw = maze ? maze->tileWidth : 1.0f, th = maze ? maze->tileHeight : 1.0f;
    const int32_t w = maze ? maze->gridWidth : 0, h = maze ? maze->gridHeight : 0;
    return px / tw + float(w) * (py / th) - float(w * h) - 500.0f - 20.0f - zBonus;
}

bool ItemPositionBehaviour::CustomUpdate()
{
    if (!needsUpdate)
        return false;
    DoAnActualUpdate();
    // Judged after the update, so the frame that reaches the targets is also the last one asked
    // for.
    needsUpdate = std::fabs(heightSpeed) > kSettled || height > kSettled || std::fabs(rotation - targetRotation) > kSettled ||
                  std::fabs(scale - targetScale) > kSettled;
    return needsUpdate;
}

void ItemPositionBehaviour::DoAnActualUpdate()
{
    const float dt = maze ? maze->DeltaTime() : 0.0f;
    if (height > 0)
    {
        heightSpeed -= gravity * dt;
        height += heightSpeed * dt;
        if (height <= 0 && heightSpeed < 0)
        {
            // Landing at -35 plays the sound and bounces, -20 bounces silently, and -12 or slower
            // comes to rest. The tiny height after a bounce keeps this branch running in the next
            // frame.
            if (heightSpeed < -12)
            {
                if (heightSpeed < -30)
                    GetIMazeHost().PlaySound("land");
                heightSpeed = -heightSpeed * bounce;
                height = 0.000001f;
            }
            else
            {
                heightSpeed = 0;
                height = 0;
            }
        }
    }
    // The position takes the scale of the frame before; the scale and rotation ease after it.
    const float z = GetZ();
    Vector3f at(flipHorizontal ? x - pivotX : x + pivotX, (scale - 1) + y + pivotY + height, z);
    Ease(scale, targetScale, scaleSpeed, dt);
    Ease(rotation, targetRotation, rotationSpeed, dt);
    // Moving down by lift and adding the turned lift back makes the item rotate about a point that
    // far below its position. With no rotation the two cancel out.
    const float lift = rotationPivotOffset * scale;
    at.y -= lift;
    Quaternionf turn = Quaternionf::identity();
    if (flipVertical)
        turn = AboutAxis(Vector3f(1, 0, 0), 180);
    else if (flipHorizontal)
        turn = AboutAxis(Vector3f(0, 1, 0), 180);
    turn = turn * AboutAxis(Vector3f(0, 0, 1), rotation);
    at = at + RotateVectorByQuat(turn, Vector3f(0, lift, 0));
    if (item != nullptr)
    {
        MazeObject& root = item->Root();
        root.SetPosition(at);
        root.SetRotation(turn);
        root.SetScale(Vector3f(scale, scale, scale));
        for (MazeObjectPtr& sprite : item->sprites)
            sprite->SetLocalRotation(Quaternionf::identity());
    }
    if (shadow)
    {
        // Placed without height or rotation, so the shadow stays on the ground while the item
        // jumps or spins.
        shadow->SetPosition(Vector3f(x, y, z + 1));
        shadow->SetRotation(Quaternionf::identity());
        shadow->SetScale(Vector3f(scale, scale, scale));
    }
}
} // namespace Corlith
