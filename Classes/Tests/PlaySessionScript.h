#pragma once

// The scripted play session: what each part does on the screen, step by step. The session program
// (PlaySessionPlayer.cpp) runs one part in a player of its own; the test (PlaySessionTests.cpp) runs
// the parts in order against one local server and checks the frames and the store at the steps.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace PlaySessionScript
{
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 480;
inline constexpr int kFramesPerSecond = 30;
inline constexpr std::uint32_t kSeed = 20261217;
// The session's date (2026-12-17 00:00 UTC, seconds since 1970): the server stamps every event with it,
// and the player's wall clock starts there and runs by the game clock, so the ages the screens show are
// the same every run.
inline constexpr std::int64_t kEpochSeconds = 1797465600;

// What a part can do with the running player. Each call runs frames; false once the player stopped
// or a backend answer was lost.
class Session
{
public:
    virtual ~Session() = default;
    virtual bool Frames(int count) = 0;
    // Frames until the condition holds (tested before each frame); false after maxFrames.
    virtual bool FramesUntil(const std::function<bool()>& condition, int maxFrames) = 0;
    virtual std::string SceneName() const = 0;
    // A one-finger tap at screen pixels, y from the top.
    virtual bool Tap(float x, float y) = 0;
    // A quick one-finger stroke from the middle of the screen by (dx, dy) pixels, y downwards: a swipe.
    virtual bool Swipe(float dx, float dy) = 0;
    // A tap on the middle of the active UI object of that name (a path with slashes walks down, and a
    // step "Name[n]" takes the n-th child of that name); false when there is none.
    virtual bool TapObject(const std::string& name) = 0;
    // Whether an active object of that name is there.
    virtual bool Shows(const std::string& name) const = 0;
    // Why a tap on the object cannot press it (not there, no button, not interactable); empty when it can.
    virtual std::string WhyNotPressable(const std::string& name) const = 0;
    // Types the text into the on-screen keyboard a key a frame and finishes it; false when no keyboard is up.
    virtual bool Type(const std::string& text) = 0;
    // Writes the frame just drawn as the step's picture.
    virtual bool Capture(const std::string& step) = 0;
    // Opens every maze size to the account, as a higher level would (the frame benchmark's large maze).
    virtual void OpenEverySize() = 0;
    // The screen's size in pixels.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The screen pixels a world unit of the main camera's view (0 without a main camera).
    virtual float PixelsAWorldUnit() const = 0;
};

// The author's maze, as the session builds it: the hero's way from the start to the finish, one
// letter a tile (Right, Left, Up, Down), blown through the walls and walked by both accounts; the
// tile of the way (after that many letters) that gets the coin; the name it is published under. The
// start and the finish are drawn when the maze is made, so a change to the steps before it moves
// them and the way must follow.
inline constexpr std::string_view kAuthorRoute = "UUUURRDDD";
inline constexpr int kAuthorCoinStep = 5;
inline constexpr std::string_view kAuthorMazeTitle = "Ann's Maze";

// What A sends B from B's page.
inline constexpr std::string_view kFriendMessage = "Hi Bob";

// The parts, in the order the test runs them: A on a new device, B in another user folder, A again
// (the inbox), and A once more (the other screens).
inline constexpr std::string_view kParts[] = {"author", "player", "inbox", "screens"};

// Runs one part; false with the step that could not be reached and why in `blocked`.
bool RunPart(std::string_view part, Session& session, std::string& blocked);

// The screens the frame benchmark holds: the character screen of a new device; the main menu, the
// build screen of a new small (10 x 10) and massive (16 x 16) maze and the test of the massive one
// from the author's account after "author"; the replay of the inbox's newest message from the
// author's account after "player"; the test of the massive maze with a way blown through it, along
// which the hero walks back and forth while the frames are timed (the camera following him); and the
// tutorial of a new device, the first maze a player walks (its wide view over the sky and the hills), walked
// the same way along the start of its route.
inline constexpr std::string_view kScreens[] = {"character", "menu",   "build10", "build16",
                                                "solve16",   "replay", "walk16",  "tutorial"};

// Walks from the start of the player to the screen and lets it settle; false as RunPart.
bool ReachScreen(std::string_view screen, Session& session, std::string& blocked);
// The screen's timed frames: still, or for "walk16" and "tutorial" the hero swiped along the way and back.
bool TimedFrames(std::string_view screen, Session& session, int frames);
} // namespace PlaySessionScript
