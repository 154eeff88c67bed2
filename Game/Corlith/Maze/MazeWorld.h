#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// What the maze world needs of the scene around it, as three doors with do-nothing defaults: the
// play state and screens (`IMazeHost`), the drawn objects (`IMazeView`) and the action interpreter
// (`IActionResolver`). The maze model itself keeps no engine object, so it runs and is tested
// without an engine; the scene binding installs doors that reach the engine.

namespace Corlith
{
class Item;
class Maze;
class DoodleTexture;

// One drawn object of the maze: a sprite renderer with an optional looping frame animation, a text
// label or a drawing. It keeps what it was given, so tests read it back; a scene binding derives
// and applies each change to its game object. Destroying the handle destroys the object.
class MazeObject
{
public:
    virtual ~MazeObject() = default;

    virtual void SetSprite(const std::string& name) { sprite = name; }
    // Replaces the frames, drops the frame callbacks and restarts at frame 0 (or a random frame).
    virtual void SetAnimation(const std::vector<std::string>& newFrames, bool startAtRandomFrame);
    // Called each time the shown frame changes to that index.
    virtual void SetCallbackForFrame(std::function<void()> callback, int32_t frame);
    virtual int32_t CurrentIndex() const { return currentIndex; }
    virtual void SetPosition(const Vector3f& value) { position = value; }
    virtual void SetLocalPosition(const Vector3f& value) { localPosition = value; }
    virtual void SetRotation(const Quaternionf& value) { rotation = value; }
    virtual void SetLocalRotation(const Quaternionf& value) { localRotation = value; }
    virtual void SetScale(const Vector3f& value) { scale = value; }
    virtual void SetEnabled(bool value) { enabled = value; }
    virtual void SetColor(const ColorRGBAf& value) { color = value; }
    virtual void SetText(const std::string& value) { text = value; }

    // Shows the next frame (wrapping), running its callbacks; the animator's own step.
    void AdvanceFrame();
    // Shows a frame, running its callbacks when it changes.
    void ShowFrame(int32_t index);

    std::string sprite;
    std::vector<std::string> frames;
    bool randomStart = false;
    int32_t currentIndex = 0;
    std::vector<std::pair<int32_t, std::function<void()>>> frameCallbacks;
    Vector3f position = Vector3f::zero;
    Vector3f localPosition = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Quaternionf localRotation = Quaternionf::identity();
    Vector3f scale = Vector3f::one;
    bool enabled = true;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    std::string text;
};
using MazeObjectPtr = std::unique_ptr<MazeObject>;

// Makes the drawn objects. The default makes plain recording objects.
class IMazeView
{
public:
    virtual ~IMazeView() = default;
    // A sprite object; with a parent it is the parent's child (local position relative to it).
    virtual MazeObjectPtr NewObject(MazeObject* parent);
    // The label prefab's 3D text at (0, 0, -1), showing the text.
    virtual MazeObjectPtr NewTextLabel(const std::string& text);
    // A sprite over the whole drawing, pivot at its centre, 100 pixels a world unit.
    virtual MazeObjectPtr NewDoodleSprite(DoodleTexture& texture);
    // Decodes PNG (or JPEG) bytes into the texture, resizing it; the default has no decoder and fails.
    virtual bool DecodeImage(const std::vector<uint8_t>& bytes, DoodleTexture& texture);
};
IMazeView& GetIMazeView();
void SetIMazeView(IMazeView* view);

// The play scene as the maze sees it: which controller runs, the player state's fields the maze reads,
// the screens it calls, sound, shake, explosions, the engine's random numbers and the backend's
// replay store. The default: no controller, no prizes, silent.
class IMazeHost
{
public:
    virtual ~IMazeHost() = default;

    virtual bool BuildModeRunning() const { return false; }
    virtual bool SolveScreenAlive() const { return false; }
    virtual bool SolvePaused() const { return false; }
    virtual bool ReplayScreenAlive() const { return false; }
    virtual bool ReplayPaused() const { return false; }
    // The player state's flags while a test or publishing solve runs.
    virtual bool Testing() const { return false; }
    virtual bool Publishing() const { return false; }
    // The solve controller solves without coins and prizes.
    virtual bool SolveWithoutCoinsAndPrizes() const { return false; }

    virtual int32_t AppVersion() const { return 0; }
    virtual std::string UserId() const { return {}; }
    virtual std::string UserDisplayName() const { return {}; }
    virtual std::string DefaultMazeTitle() const { return {}; }
    virtual std::vector<std::string> UnlockedPrizes() const { return {}; }
    // The current theme's path data (floor, border and wall-edge variants, footsteps).
    virtual DictPtr GetPathData() const { return nullptr; }
    // Where labels without an item are placed from.
    virtual Vector3f CameraPosition() const { return Vector3f::zero; }

    virtual void ShowSage(const std::string& /*text*/, float /*delay*/) {}
    virtual void HideSage() {}
    // The solve screen's item button at a position (`topRight`, `left`, `right`, `top`, `bottom`).
    virtual void ShowItemButton(const std::string& /*position*/, const std::string& /*thumb*/) {}
    virtual void HideItemButtons() {}
    virtual void PlaySound(const std::string& /*name*/) {}
    virtual void ShakeScreen(float /*amount*/, float /*decay*/) {}
    virtual void MakeExplosion(const Vector2f& /*position*/, const DictPtr& /*explosionData*/, Maze& /*maze*/) {}

    // The engine's generator: [min, max) for ints, [min, max] for floats. The default draws from a
    // generator of its own.
    virtual int32_t RandomRange(int32_t min, int32_t max);
    virtual float RandomRange(float min, float max);
    // A new GUID text, 36 characters in groups 8-4-4-4-12.
    virtual std::string NewGuid();

    // The player state's list of mazes lost at least once.
    virtual bool HasFailedMaze(const std::string& /*mazeId*/) const { return false; }
    virtual void AddFailedMaze(const std::string& /*mazeId*/) {}
    virtual void SetCurrentReplayId(const std::string* /*replayId*/) {}
    // Sends `SaveReplay` with the attributes `replay` and `firstFailure`; the completion gets whether
    // the answer had errors.
    virtual void SendSaveReplay(const GSDict& /*replay*/, int32_t /*firstFailure*/,
                                std::function<void(bool hasErrors)> completion)
    {
        completion(true);
    }
    // The play state's replay recorder, or none.
    virtual class ReplayRecorder* GetReplayRecorder() const { return nullptr; }
};
IMazeHost& GetIMazeHost();
void SetIMazeHost(IMazeHost* host);

// The action interpreter's entry points the items call.
class IActionResolver
{
public:
    virtual ~IActionResolver() = default;
    // Runs the list of that trigger type from `item.GetActions()`; nothing when it is missing.
    virtual void DoActions(Item& item, const std::string& actionsType, Item* otherItem) = 0;
    // Runs an explicit list of action dictionaries.
    virtual void DoActions(Item& item, const GSList& actions, Item* otherItem) = 0;
    virtual void Uncollide(Item& item, Item& otherItem) = 0;
    virtual void Unneighbour(Item& item, Item& otherItem) = 0;
    // Once a frame per maze (waits count down), and when a maze goes (what acts in it goes too).
    virtual void Frame(Maze& /*maze*/, float /*dt*/) {}
    virtual void MazeGone(Maze& /*maze*/) {}
};

// Stands in for the interpreter until it exists: runs the four one-key force-walk actions (the only
// ones a recorded solve needs to move items), records every call, and hands what it ran to the
// replay recorder.
class StandInActionResolver : public IActionResolver
{
public:
    struct Call
    {
        std::string kind; // "trigger", "list", "uncollide", "unneighbour"
        int32_t itemId = 0;
        std::string actionsType;
        int32_t otherId = 0;
        bool hasOther = false;
    };

    void DoActions(Item& item, const std::string& actionsType, Item* otherItem) override;
    void DoActions(Item& item, const GSList& actions, Item* otherItem) override;
    void Uncollide(Item& item, Item& otherItem) override;
    void Unneighbour(Item& item, Item& otherItem) override;

    std::vector<Call> calls;

private:
    void Run(Item& item, const GSList& actions, Item* otherItem);
};
IActionResolver& GetIActionResolver();
void SetIActionResolver(IActionResolver* resolver);

// The engine null test of the maze world: present and not destroyed.
bool Alive(const Item* item);
} // namespace Corlith
