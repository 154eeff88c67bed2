#include "Classes/Tests/PlaySessionScript.h"

namespace PlaySessionScript
{
namespace
{
// Ten seconds of frames: more than any screen change or answer of the session takes.
constexpr int kPatience = 10 * kFramesPerSecond;

// One part's road: each step either is reached or names why not, and the first one missed ends it.
class Road
{
public:
    Road(Session& session, std::string& blocked) : m_Session(session), m_Blocked(blocked) {}

    bool Block(const std::string& step, const std::string& reason)
    {
        m_Blocked = step + ": " + reason;
        return false;
    }

    // Frames until the scene of that name is loaded.
    bool Scene(const std::string& step, const std::string& scene)
    {
        if (m_Session.FramesUntil([&] { return m_Session.SceneName() == scene; }, kPatience))
            return true;
        return Block(step, "scene \"" + scene + "\" never loaded (the player shows \"" + m_Session.SceneName() + "\")");
    }

    bool Capture(const std::string& step)
    {
        return m_Session.Capture(step) || Block(step, "the frame could not be written");
    }

    // A tap on the button of that name, which must be there and pressable.
    bool Press(const std::string& step, const std::string& button)
    {
        const std::string why = m_Session.WhyNotPressable(button);
        if (!why.empty())
            return Block(step, why);
        return m_Session.TapObject(button) || Block(step, "the tap on " + button + " did not run");
    }

    Session& session() { return m_Session; }

private:
    Session& m_Session;
    std::string& m_Blocked;
};

// A, on a new device: the game starts, logs in by the device and greets a player without a name with
// the character screen; A picks the next head and body and chooses a nickname.
bool Author(Road& road)
{
    Session& s = road.session();
    if (!s.Frames(10) || !road.Capture("start"))
        return road.Block("start", "the player stopped");
    if (!road.Scene("character", "CharacterSelect") || !s.Frames(2 * kFramesPerSecond) || !road.Capture("character"))
        return false;
    if (!road.Press("look", "Canvas/CharacterPanel/HeadRight") || !road.Press("look", "Canvas/CharacterPanel/BodyRight") ||
        !s.Frames(kFramesPerSecond) || !road.Capture("look"))
        return false;
    if (!road.Press("nickname", "Canvas/FirstTimeOkButton") || !s.Frames(kFramesPerSecond))
        return false;
    if (!s.Type("Ann"))
        return road.Block("nickname", "the nickname dialog opened no keyboard");
    return road.Scene("welcome", "Welcome") && s.Frames(kFramesPerSecond) && road.Capture("welcome");
}

// B, in another user folder, plays A's maze from the latest list.
bool Player(Road& road)
{
    return road.Block("player", "the author's part did not publish a maze");
}

// A again: the inbox holds B's message; its button plays B's replay.
bool Inbox(Road& road)
{
    return road.Block("inbox", "the player's part did not send a message");
}
} // namespace

bool RunPart(std::string_view part, Session& session, std::string& blocked)
{
    Road road(session, blocked);
    if (part == "author")
        return Author(road);
    if (part == "player")
        return Player(road);
    if (part == "inbox")
        return Inbox(road);
    return road.Block(std::string(part), "no such part");
}
} // namespace PlaySessionScript
