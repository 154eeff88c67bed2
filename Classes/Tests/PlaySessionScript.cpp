#include "Classes/Tests/PlaySessionScript.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace PlaySessionScript
{
namespace
{
// Ten seconds of frames: more than any screen change or answer of the session takes.
constexpr int kPatience = 10 * kFramesPerSecond;
// The guide's bubble button.
const std::string kGuideButton = "Canvas/SageLarge(Clone)/SageButton";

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
        if (m_Unrecorded)
            return true;
        return m_Session.Capture(step) || Block(step, "the frame could not be written");
    }

    // While set, steps keep no frames: a second account walks the same new-device screens as the first.
    void SetUnrecorded(bool unrecorded) { m_Unrecorded = unrecorded; }

    // A tap on the button of that name, which must be there and pressable.
    bool Press(const std::string& step, const std::string& button)
    {
        const std::string why = m_Session.WhyNotPressable(button);
        if (!why.empty())
            return Block(step, why);
        return m_Session.TapObject(button) || Block(step, "the tap on " + button + " did not run");
    }

    // A tap on a part that is no button (a text field), which must be there.
    bool Touch(const std::string& step, const std::string& part)
    {
        if (!m_Session.Shows(part))
            return Block(step, part + " is not there");
        return m_Session.TapObject(part) || Block(step, "the tap on " + part + " did not run");
    }

    Session& session() { return m_Session; }

private:
    Session& m_Session;
    std::string& m_Blocked;
    bool m_Unrecorded = false;
};

// Frames until the login is through and the first screen of the account is up: the character screen
// for a new device, the tutorial, or the main menu.
bool LoggedIn(Road& road, const std::string& step)
{
    Session& s = road.session();
    const auto arrived = [&] {
        const std::string scene = s.SceneName();
        return scene == "CharacterSelect" || scene == "Solve" || scene == "MainMenu";
    };
    if (s.FramesUntil(arrived, kPatience))
        return true;
    return road.Block(step, "the login led nowhere (the player shows \"" + s.SceneName() + "\")");
}

// The guide's bubbles on a first visit: each is passed by its button until none is left.
bool PassGuide(Road& road, const std::string& step)
{
    Session& s = road.session();
    for (int bubble = 0; bubble < 12; ++bubble)
    {
        if (!s.FramesUntil([&] { return s.Shows(kGuideButton); }, kFramesPerSecond * 2))
            return true;
        // a bubble that was on its way out has gone by now, and one that stays takes its button once read
        if (!s.Frames(kFramesPerSecond / 2) ||
            !s.FramesUntil([&] { return !s.Shows(kGuideButton) || s.WhyNotPressable(kGuideButton).empty(); },
                           kFramesPerSecond * 2))
            return false;
        if (s.Shows(kGuideButton) && !road.Press(step, kGuideButton))
            return false;
    }
    return road.Block(step, "the guide never ends");
}

// The play button of the first maze of a list (the search cell stands above it).
const std::string kFirstMazePlay = "Canvas/MazeTable/Content/OtherMazeCell(Clone)/PlayButton";

// Swipes the hero along the route, each step once the last one is walked.
bool Walk(Road& road, const std::string& step, std::string_view route)
{
    Session& s = road.session();
    for (char direction : route)
    {
        const float swipe = 40.0f * float(s.ScreenHeight()) / float(kHeight);
        const float dx = direction == 'R' ? swipe : direction == 'L' ? -swipe : 0;
        const float dy = direction == 'D' ? swipe : direction == 'U' ? -swipe : 0;
        if (!s.Swipe(dx, dy) || !s.Frames(kFramesPerSecond * 2 / 3))
            return road.Block(step, "the player stopped while the hero walked");
    }
    return true;
}

// The tutorial maze's way from its start to its finish: along the bottom row, up the right end, back
// along the next row (into the prize's nook above its middle and out again), and so on to the fourth
// row's far end.
constexpr std::string_view kTutorialRoute = "RRRRRRRRRRRUUULLLLLLUDLLLLLUUURRRRRRRRRRRUUULLLLLLLLLLL";

// The welcome's button opens the tutorial maze; solved, the result screen's done leads to the maze
// list, whose back button leads to the main menu.
bool Tutorial(Road& road)
{
    Session& s = road.session();
    // the camera zooms out while the hero appears
    if (!road.Press("tutorial", "Canvas/OkButton") || !road.Scene("tutorial", "Solve") || !s.Frames(4 * kFramesPerSecond) ||
        !road.Capture("tutorial"))
        return false;
    if (!Walk(road, "solved", kTutorialRoute) || !road.Scene("solved", "Result") || !s.Frames(4 * kFramesPerSecond) ||
        !road.Capture("solved"))
        return false;
    if (!road.Press("menu", "Canvas/DoneButton") || !road.Scene("menu", "SelectMaze") || !s.Frames(2 * kFramesPerSecond) ||
        !PassGuide(road, "menu"))
        return false;
    if (!road.Press("menu", "Canvas/TopBarPanel/BackButton") || !road.Scene("menu", "MainMenu"))
        return false;
    return s.Frames(2 * kFramesPerSecond) && road.Capture("menu");
}

// A line of a list dialog (the theme, the size, a pause menu), counted from 0.
std::string ListLine(int line)
{
    return "Canvas/ButtonListDialog(Clone)/Panel/ButtonListButton(Clone)[" + std::to_string(line) + "]";
}
const std::string kFirstListLine = ListLine(0);

// The way the frame benchmark blows through the massive maze from its start (all but the last tile),
// for the hero to walk.
constexpr std::string_view kWalkWay = "RRRRRRR";

// The build screen's camera over the maze: it opens centred on the start tile, zoomed out to take in
// the maze, and follows a one-finger drag. Tiles are counted from the start tile, x to the right and
// y upwards.
class BuildView
{
public:
    explicit BuildView(Road& road) : m_Road(road) {}

    // Taps every tile of the route but its last (the finish): a tap blows up the wall or item there.
    bool BlowPath(const std::string& step, std::string_view route)
    {
        for (std::size_t i = 1; i < route.size(); ++i)
            if (!TapOnRoute(step, route, int(i)))
                return false;
        return true;
    }

    // Taps the tile the route reaches after that many of its steps.
    bool TapOnRoute(const std::string& step, std::string_view route, int steps)
    {
        int x = 0, y = 0;
        for (char direction : route.substr(0, std::size_t(steps)))
        {
            x += direction == 'R' ? 1 : direction == 'L' ? -1 : 0;
            y += direction == 'U' ? 1 : direction == 'D' ? -1 : 0;
        }
        return TapTile(step, x, y);
    }

private:
    bool TapTile(const std::string& step, int x, int y)
    {
        Session& s = m_Road.session();
        // a bubble of the guide shades the maze until it is passed
        if (s.Shows(kGuideButton) && !PassGuide(m_Road, step))
            return false;
        // a drag moves the maze with the finger: keep the tile well inside the screen
        const float tile = s.PixelsAWorldUnit();
        if (tile <= 0)
            return m_Road.Block(step, "the build screen has no camera");
        if (std::abs(x - m_X) > 2 || std::abs(y - m_Y) > 3)
        {
            if (!s.Swipe(-tile * float(x - m_X), tile * float(y - m_Y)) || !s.Frames(kFramesPerSecond / 2))
                return m_Road.Block(step, "the player stopped while the maze was dragged");
            m_X = x, m_Y = y;
        }
        if (!s.Tap(float(s.ScreenWidth()) / 2.0f + tile * float(x - m_X), float(s.ScreenHeight()) / 2.0f - tile * float(y - m_Y)) ||
            !s.Frames(kFramesPerSecond / 3))
            return m_Road.Block(step, "the player stopped while the maze was built");
        return true;
    }

    Road& m_Road;
    int m_X = 0, m_Y = 0;
};

// The main menu's Begin, to the maze list. On some starts the menu asks a question first (on every
// seventh whether to link an account, once after the sixth whether the game is enjoyed); the count is
// the user folder's, so a folder that ran before meets them on other starts. Each is answered no, as a
// player on the way to the list would, and Begin pressed again where the menu stays.
bool BeginToMazeList(Road& road, const std::string& step)
{
    Session& s = road.session();
    const std::string no = "Canvas/YesNoDialog(Clone)/NoButton";
    for (int press = 0; press < 3; ++press)
    {
        if (!road.Press(step, "Canvas/MainMenuPanelA/BeginButton"))
            return false;
        for (int question = 0; question < 3; ++question)
        {
            if (!s.FramesUntil([&] { return s.SceneName() == "SelectMaze" || s.Shows(no); }, kPatience))
                return road.Scene(step, "SelectMaze");
            if (s.SceneName() == "SelectMaze")
                return true;
            if (!road.Press(step, no) || !s.Frames(kFramesPerSecond))
                return false;
        }
        // a no to the link goes on to the list; the others leave the menu up
        if (s.FramesUntil([&] { return s.SceneName() == "SelectMaze"; }, 2 * kFramesPerSecond))
            return true;
    }
    return road.Scene(step, "SelectMaze");
}

// The coin's cell in the build menu's top level (the wall comes first).
const std::string kCoinCell = "Canvas/BuildUI/ItemMenu/Table/Content/ItemMenuFolderCell(Clone)[1]/Button";

// A, on the main menu: a new 10 x 10 maze, a path through its walls, a coin, a test and publishing.
bool BuildAndPublish(Road& road)
{
    Session& s = road.session();
    // the maze list's own tab, its new-maze cell, the first theme and the small size
    if (!BeginToMazeList(road, "size") || !s.Frames(2 * kFramesPerSecond) || !PassGuide(road, "size"))
        return false;
    if (!road.Press("size", "Canvas/MyMazesTab") || !s.Frames(2 * kFramesPerSecond))
        return false;
    if (!road.Press("size", "Canvas/MazeTable/Content/NewMazeCellPrefab(Clone)/Button") || !s.Frames(kFramesPerSecond))
        return false;
    if (!road.Press("size", kFirstListLine) || !s.Frames(kFramesPerSecond) || !road.Capture("size"))
        return false;
    if (!road.Press("newmaze", kFirstListLine) || !road.Scene("newmaze", "Build") || !s.Frames(4 * kFramesPerSecond) ||
        !road.Capture("newmaze"))
        return false;
    BuildView view(road);
    if (!view.BlowPath("path", kAuthorRoute) || !s.Frames(kFramesPerSecond) || !road.Capture("path"))
        return false;
    if (!PassGuide(road, "coin") || !road.Press("coin", "Canvas/BuildUI/AddItemButton") || !s.Frames(kFramesPerSecond))
        return false;
    if (!road.Press("coin", kCoinCell) || !s.Frames(kFramesPerSecond) || !view.TapOnRoute("coin", kAuthorRoute, kAuthorCoinStep) ||
        !s.Frames(2 * kFramesPerSecond))
        return false;
    // the first item's bubble tells of the cost; the pause button comes later, with a bubble of its own
    if (!PassGuide(road, "coin") || !s.Frames(kFramesPerSecond) || !road.Capture("coin"))
        return false;
    if (!s.Frames(11 * kFramesPerSecond) || !PassGuide(road, "tested"))
        return false;
    // the pause menu's test saves the maze and plays it
    if (!road.Press("tested", "Canvas/BuildUI/PauseButton") || !s.Frames(kFramesPerSecond))
        return false;
    if (!road.Press("tested", ListLine(2)) || !road.Scene("tested", "Solve") || !s.Frames(4 * kFramesPerSecond))
        return false;
    // a won test starts the maze again as a test; its pause menu offers publishing
    if (!Walk(road, "tested", kAuthorRoute) || !s.Frames(kFramesPerSecond) || !road.Capture("tested"))
        return false;
    if (!s.Frames(5 * kFramesPerSecond) || !road.Press("publishing", "Canvas/PauseButton") || !s.Frames(kFramesPerSecond) ||
        !road.Press("publishing", ListLine(1)) || !s.Frames(kFramesPerSecond))
        return false;
    // publishing needs one more win; then the cost is asked and the maze named
    if (!road.Press("publishing", "Canvas/YesNoDialog(Clone)/YesButton") || !s.Frames(5 * kFramesPerSecond) ||
        !Walk(road, "publishing", kAuthorRoute) || !s.Frames(4 * kFramesPerSecond))
        return false;
    // the win asks for the maze's cost
    if (!s.Shows("Canvas/YesNoDialog(Clone)/YesButton"))
        return road.Block("publishing", "the hero's way " + std::string(kAuthorRoute) + " did not win the maze");
    if (!road.Capture("publishing"))
        return false;
    if (!road.Press("published", "Canvas/YesNoDialog(Clone)/YesButton") || !s.Frames(2 * kFramesPerSecond))
        return false;
    if (!s.Type(std::string(kAuthorMazeTitle)))
        return road.Block("published", "the maze's name dialog opened no keyboard");
    if (!s.Frames(kFramesPerSecond / 2) ||
        !road.Press("published", "Canvas/TextInputDialog(Clone)/SubmitButton") || !s.Frames(2 * kFramesPerSecond) ||
        !road.Capture("published"))
        return false;
    return road.Press("mine", "Canvas/MessageDialog(Clone)/OkButton") && road.Scene("mine", "SelectMaze") &&
           s.Frames(3 * kFramesPerSecond) && road.Capture("mine");
}

// A new device's first screens, once the character screen is up: the next head and body with the
// arrows, the nickname typed into the dialog the OK button opens, to the welcome's greeting.
bool ToWelcome(Road& road, const std::string& nickname)
{
    Session& s = road.session();
    // the screen's parts come in over about three seconds, the arrows last
    if (!s.Frames(4 * kFramesPerSecond) || !road.Capture("character"))
        return false;
    if (!road.Press("look", "Canvas/CharacterPanel/HeadRight") || !road.Press("look", "Canvas/CharacterPanel/BodyRight") ||
        !s.Frames(kFramesPerSecond) || !road.Capture("look"))
        return false;
    // the dialog's field takes the keyboard a moment after it opens
    if (!road.Press("nickname", "Canvas/FirstTimeOkButton") || !s.Frames(2 * kFramesPerSecond))
        return false;
    if (!s.Type(nickname))
        return road.Block("nickname", "the nickname dialog opened no keyboard");
    if (!s.Frames(kFramesPerSecond / 2) || !road.Capture("nickname") ||
        !road.Press("nickname", "Canvas/TextInputDialog(Clone)/SubmitButton"))
        return false;
    // the greeting comes in over three seconds
    return road.Scene("welcome", "Welcome") && s.Frames(4 * kFramesPerSecond) && road.Capture("welcome");
}

// A new device's first screens and the tutorial, to the main menu.
bool NewPlayer(Road& road, const std::string& nickname) { return ToWelcome(road, nickname) && Tutorial(road); }

// A, on a new device: the game starts, logs in by the device and greets a player without a name with
// the character screen; A dresses the hero and chooses a nickname.
bool Author(Road& road)
{
    Session& s = road.session();
    if (!s.Frames(10) || !road.Capture("start"))
        return road.Block("start", "the player stopped");
    return road.Scene("character", "CharacterSelect") && NewPlayer(road, "Ann") && BuildAndPublish(road);
}

// The menu a finished replay opens.
const std::string kReplayMenu = "Canvas/ButtonListDialog(Clone)";
// The action button of the newest message in the inbox.
const std::string kNewestMessageButton = "Canvas/Notifications/MessageList/Content/MessageCell(Clone)[0]/ActionButton";

// B, in another user folder, plays A's maze from the latest list.
bool Player(Road& road)
{
    Session& s = road.session();
    if (!LoggedIn(road, "player"))
        return false;
    // a new device: B dresses the hero, is named and solves the tutorial as A did, on frames of A's
    if (s.SceneName() == "CharacterSelect")
    {
        road.SetUnrecorded(true);
        const bool named = NewPlayer(road, "Bob");
        road.SetUnrecorded(false);
        if (!named)
            return false;
    }
    if (s.SceneName() != "MainMenu")
        return road.Block("player", "B's account opened on " + s.SceneName() + ", not on the main menu");
    if (!s.Frames(2 * kFramesPerSecond) || !BeginToMazeList(road, "latest") || !s.Frames(2 * kFramesPerSecond) ||
        !PassGuide(road, "latest"))
        return false;
    if (!road.Press("latest", "Canvas/LatestTab") || !s.Frames(2 * kFramesPerSecond) || !road.Capture("latest"))
        return false;
    if (!road.Press("play", kFirstMazePlay) || !road.Scene("play", "Solve") || !s.Frames(4 * kFramesPerSecond) ||
        !road.Capture("play"))
        return false;
    if (!Walk(road, "won", kAuthorRoute) || !road.Scene("won", "Result") || !s.Frames(4 * kFramesPerSecond) ||
        !road.Capture("won"))
        return false;
    // a first solve: done opens the tip jar
    if (!road.Press("tip", "Canvas/DoneButton") || !s.Frames(kFramesPerSecond))
        return false;
    for (int coin = 0; coin < 3; ++coin)
        if (!road.Press("tip", "Canvas/TipPanel/TipButton") || !s.Frames(kFramesPerSecond / 2))
            return false;
    if (!s.Frames(kFramesPerSecond) || !road.Capture("tip") || !road.Press("tipped", "Canvas/TipPanel/TipFinishedButton"))
        return false;
    return road.Scene("tipped", "SelectMaze") && s.Frames(2 * kFramesPerSecond) && road.Capture("tipped");
}

// A again: the inbox holds B's message; its button plays B's replay.
bool Inbox(Road& road)
{
    Session& s = road.session();
    if (!LoggedIn(road, "inbox"))
        return false;
    if (s.SceneName() != "MainMenu")
        return road.Block("inbox", "the author's account opened on " + s.SceneName() + ", not on the main menu");
    // the bar comes in with the menu and loads the messages, newest first
    if (!s.Frames(2 * kFramesPerSecond) || !road.Press("inbox", "Canvas/Notifications/BarButton") ||
        !s.Frames(kFramesPerSecond) || !road.Capture("inbox"))
        return false;
    if (!road.Press("replay", kNewestMessageButton) || !road.Scene("replay", "Replay") ||
        !s.Frames(4 * kFramesPerSecond) || !road.Capture("replay"))
        return false;
    // to its end, where the replay's menu opens
    if (!s.FramesUntil([&] { return s.Shows(kReplayMenu); }, 3 * kPatience))
        return road.Block("watched", "the replay never reached its end menu (the player shows \"" + s.SceneName() + "\")");
    return s.Frames(kFramesPerSecond) && road.Capture("watched");
}
// The top bar's buttons, on every menu screen.
const std::string kTopBar = "Canvas/TopBarPanel/";
// A one-button dialog's button.
const std::string kMessageOk = "Canvas/MessageDialog(Clone)/OkButton";
// The maze selection's list and its cells.
const std::string kMazeList = "Canvas/MazeTable/Content/";

// Presses the top bar's back button and waits for the scene it leads to.
bool Back(Road& road, const std::string& step, const std::string& scene)
{
    return road.Press(step, kTopBar + "BackButton") && road.Scene(step, scene) && road.session().Frames(2 * kFramesPerSecond);
}

// A's prizes, missions, coins and look, all from the top bar of the maze selection.
bool TopBarScreens(Road& road)
{
    Session& s = road.session();
    if (!road.Press("prizes", kTopBar + "PrizesButton") || !road.Scene("prizes", "ViewPrizes") ||
        !s.Frames(3 * kFramesPerSecond) || !road.Capture("prizes") || !Back(road, "prizes", "SelectMaze"))
        return false;
    if (!road.Press("missions", kTopBar + "AchievementsButton") || !s.Frames(2 * kFramesPerSecond) ||
        !road.Capture("missions") || !road.Press("missions", "Canvas/MissionsDialog(Clone)/MissionsPanel/CloseButton") ||
        !s.Frames(kFramesPerSecond))
        return false;
    if (!road.Press("shop", kTopBar + "MoneyButton") || !s.Frames(2 * kFramesPerSecond) || !road.Capture("shop") ||
        !road.Press("shop", "Canvas/ShopDialog(Clone)/ShopPanel/CloseButton") || !s.Frames(kFramesPerSecond))
        return false;
    // a returning player's character screen: the top bar instead of the first-time bar, a share button
    return road.Press("hero", kTopBar + "CharacterButton") && road.Scene("hero", "CharacterSelect") &&
           s.Frames(4 * kFramesPerSecond) && road.Capture("hero") && Back(road, "hero", "SelectMaze");
}

// A finds B by name and follows, visits B's page from the friends list and sends B a message.
bool Friends(Road& road)
{
    Session& s = road.session();
    if (!road.Press("friends", "Canvas/FriendsTab") || !s.Frames(2 * kFramesPerSecond) || !road.Capture("friends"))
        return false;
    // the ways to find friends; the third searches the game's players
    if (!road.Press("ways", kMazeList + "GetFriendsCellPrefab(Clone)/Button") || !s.Frames(kFramesPerSecond) ||
        !road.Capture("ways"))
        return false;
    if (!road.Press("findfriends", ListLine(2)) || !road.Scene("findfriends", "FindFriends") ||
        !s.Frames(3 * kFramesPerSecond) || !road.Capture("findfriends"))
        return false;
    const std::string list = "Canvas/FriendsList/Content/";
    if (!road.Touch("found", list + "SearchCell(Clone)/SearchField") || !s.Frames(kFramesPerSecond / 2))
        return false;
    if (!s.Type("Bob"))
        return road.Block("found", "the search field opened no keyboard");
    if (!s.Frames(2 * kFramesPerSecond) || !road.Capture("found"))
        return false;
    if (!road.Press("followed", list + "FindFriendsCell(Clone)/FollowButton") || !s.Frames(2 * kFramesPerSecond) ||
        !road.Capture("followed") || !road.Press("followed", kMessageOk) || !s.Frames(kFramesPerSecond))
        return false;
    // the friends tab, remembered, now lists B
    if (!Back(road, "friendlist", "SelectMaze") || !s.Frames(kFramesPerSecond) || !road.Capture("friendlist"))
        return false;
    if (!road.Press("friend", kMazeList + "FriendCellPrefab(Clone)/GoButton") || !road.Scene("friend", "FriendDetail") ||
        !s.Frames(3 * kFramesPerSecond) || !road.Capture("friend"))
        return false;
    if (!road.Press("message", list + "FriendTitleCell(Clone)/MessageButton") || !s.Frames(2 * kFramesPerSecond))
        return false;
    if (!s.Type(std::string(kFriendMessage)))
        return road.Block("message", "the message dialog opened no keyboard");
    if (!s.Frames(kFramesPerSecond / 2) || !road.Capture("message"))
        return false;
    if (!road.Press("messaged", "Canvas/TextInputDialog(Clone)/SubmitButton") ||
        !s.Frames(2 * kFramesPerSecond) || !road.Capture("messaged") || !road.Press("messaged", kMessageOk) ||
        !s.Frames(kFramesPerSecond))
        return false;
    return Back(road, "messaged", "SelectMaze");
}

// A, once more on the main menu, opens the screens the other parts pass by, each with taps from the
// maze selection, and comes back: the prizes, the missions, the shop, the look, the replays of A's
// maze, finding and following B, B's page and a message to B, and a search of the latest mazes.
bool Screens(Road& road)
{
    Session& s = road.session();
    if (!LoggedIn(road, "prizes"))
        return false;
    if (s.SceneName() != "MainMenu")
        return road.Block("prizes", "the author's account opened on " + s.SceneName() + ", not on the main menu");
    // the third start of an unlinked game asks first whether to link an account; no goes on
    if (!s.Frames(2 * kFramesPerSecond) || !road.Press("link", "Canvas/MainMenuPanelA/BeginButton") ||
        !s.Frames(kFramesPerSecond) || !road.Capture("link"))
        return false;
    // A's own list (the tab A chose last) shows the tip to collect, and the first time a word on it;
    // the level A reached on the main menu is greeted over it
    if (!road.Press("levelup", "Canvas/YesNoDialog(Clone)/NoButton") || !road.Scene("levelup", "SelectMaze") ||
        !s.Frames(3 * kFramesPerSecond) || !road.Capture("levelup") || !road.Press("levelup", kMessageOk) ||
        !s.Frames(kFramesPerSecond))
        return false;
    if (!road.Capture("collect") || !road.Press("collect", kMessageOk) || !s.Frames(kFramesPerSecond))
        return false;
    if (!TopBarScreens(road))
        return false;
    // back on A's own list, the published maze has B's replay
    if (!road.Press("replays", kMazeList + "PublishedMazeCellPrefab(Clone)/ReplayButtonPanel/ReplayButton") ||
        !road.Scene("replays", "ReplaySelect") || !s.Frames(3 * kFramesPerSecond) || !road.Capture("replays") ||
        !Back(road, "replays", "SelectMaze"))
        return false;
    if (!Friends(road))
        return false;
    // the latest list's search keeps the mazes whose titles hold the typed text
    if (!road.Press("search", "Canvas/LatestTab") || !s.Frames(2 * kFramesPerSecond) ||
        !road.Touch("search", kMazeList + "MazeSearchCellPrefab(Clone)/SearchField") || !s.Frames(kFramesPerSecond / 2))
        return false;
    if (!s.Type("Ann"))
        return road.Block("search", "the maze search opened no keyboard");
    if (!s.Frames(2 * kFramesPerSecond) || !road.Capture("search"))
        return false;
    return Back(road, "home", "MainMenu") && road.Capture("home");
}
// Presses away the one-button dialogs that came up (a level reached, coins to collect).
bool DismissMessages(Road& road, const std::string& step)
{
    Session& s = road.session();
    for (int dialog = 0; dialog < 8 && s.Shows(kMessageOk); ++dialog)
        if (!road.Press(step, kMessageOk) || !s.Frames(kFramesPerSecond))
            return false;
    return true;
}

// The author's menu, then a new maze of the first theme and of the size (a line of the size dialog).
bool NewMaze(Road& road, int sizeLine)
{
    Session& s = road.session();
    if (!BeginToMazeList(road, "build") || !s.Frames(2 * kFramesPerSecond) || !PassGuide(road, "build") || !DismissMessages(road, "build"))
        return false;
    if (!road.Press("build", "Canvas/MyMazesTab") || !s.Frames(2 * kFramesPerSecond) ||
        !road.Press("build", "Canvas/MazeTable/Content/NewMazeCellPrefab(Clone)/Button") || !s.Frames(kFramesPerSecond))
        return false;
    if (!road.Press("build", kFirstListLine) || !s.Frames(kFramesPerSecond) || !road.Press("build", ListLine(sizeLine)) ||
        !road.Scene("build", "Build") || !s.Frames(4 * kFramesPerSecond))
        return false;
    return PassGuide(road, "build");
}

bool AtMenu(Road& road, const std::string& step)
{
    Session& s = road.session();
    if (!LoggedIn(road, step))
        return false;
    if (s.SceneName() != "MainMenu")
        return road.Block(step, "the account opened on " + s.SceneName() + ", not on the main menu");
    return s.Frames(2 * kFramesPerSecond);
}
} // namespace

bool ReachScreen(std::string_view screen, Session& session, std::string& blocked)
{
    Road road(session, blocked);
    Session& s = session;
    if (screen == "character")
        return s.Frames(10) && road.Scene("character", "CharacterSelect") && s.Frames(4 * kFramesPerSecond);
    if (screen == "tutorial")
    {
        // a new device's way to its first maze, its frames kept nowhere; a name of its own each run, as
        // the server keeps every name taken
        road.SetUnrecorded(true);
        const std::string nickname = "Tia" + std::to_string(getpid());
        return s.Frames(10) && road.Scene("tutorial", "CharacterSelect") && ToWelcome(road, nickname) &&
               road.Press("tutorial", "Canvas/OkButton") && road.Scene("tutorial", "Solve") && s.Frames(4 * kFramesPerSecond);
    }
    if (screen == "menu")
        return AtMenu(road, "menu");
    if (screen == "build10")
        return AtMenu(road, "build") && NewMaze(road, 0);
    if (screen == "build16" || screen == "solve16" || screen == "walk16")
    {
        if (!AtMenu(road, "build"))
            return false;
        s.OpenEverySize();
        if (!NewMaze(road, 2))
            return false;
        if (screen == "build16")
            return true;
        if (screen == "walk16")
        {
            BuildView view(road);
            if (!view.BlowPath("walk", kWalkWay) || !s.Frames(kFramesPerSecond) || !PassGuide(road, "walk"))
                return false;
        }
        // the pause menu's test plays the maze as it stands
        return road.Press("solve", "Canvas/BuildUI/PauseButton") && s.Frames(kFramesPerSecond) &&
               road.Press("solve", ListLine(2)) && road.Scene("solve", "Solve") && s.Frames(4 * kFramesPerSecond) &&
               PassGuide(road, "solve");
    }
    if (screen == "replay")
        return AtMenu(road, "replay") && road.Press("replay", "Canvas/Notifications/BarButton") &&
               s.Frames(kFramesPerSecond) && road.Press("replay", kNewestMessageButton) && road.Scene("replay", "Replay") &&
               s.Frames(kFramesPerSecond);
    if (screen == "session")
    {
        // one process through the steps of a normal session: the inbox, the replay to its end, out to
        // the author's list, the level reached greeted there and the coins collected
        if (!AtMenu(road, "session") || !road.Press("session", "Canvas/Notifications/BarButton") ||
            !s.Frames(kFramesPerSecond) || !road.Press("session", kNewestMessageButton) || !road.Scene("session", "Replay"))
            return false;
        if (!s.FramesUntil([&] { return s.Shows(kReplayMenu); }, 3 * kPatience))
            return road.Block("session", "the replay never reached its end menu");
        // the last line leaves (the follow line stands before it while A does not follow B)
        const std::string leave = s.Shows(ListLine(3)) ? ListLine(3) : ListLine(2);
        if (!s.Frames(kFramesPerSecond) || !road.Press("session", leave) || !road.Scene("session", "SelectMaze") ||
            !s.Frames(3 * kFramesPerSecond))
            return false;
        return DismissMessages(road, "session");
    }
    if (screen == "levelup" || screen == "collect")
    {
        // the author's own list after the others played: the level reached, then the coins to collect
        if (!AtMenu(road, "levelup") || !road.Press("levelup", "Canvas/MainMenuPanelA/BeginButton") ||
            !s.Frames(kFramesPerSecond))
            return false;
        if (s.Shows("Canvas/YesNoDialog(Clone)/NoButton") && !road.Press("levelup", "Canvas/YesNoDialog(Clone)/NoButton"))
            return false;
        if (!road.Scene("levelup", "SelectMaze") || !s.Frames(3 * kFramesPerSecond))
            return false;
        if (screen == "levelup")
            return true;
        return !s.Shows(kMessageOk) || (road.Press("collect", kMessageOk) && s.Frames(kFramesPerSecond));
    }
    return road.Block(std::string(screen), "no such screen");
}

bool TimedFrames(std::string_view screen, Session& session, int frames)
{
    if (screen != "walk16" && screen != "tutorial")
        return session.Frames(frames);
    // a step a swipe, as Walk paces them, along the way and back again, for exactly that many frames
    // (the tutorial's way short of its finish, which would end the maze)
    const std::string_view way = screen == "walk16" ? kWalkWay.substr(0, kWalkWay.size() - 1) : kTutorialRoute.substr(0, 20);
    std::string back(way);
    for (char& direction : back)
        direction = direction == 'R' ? 'L' : direction == 'L' ? 'R' : direction == 'U' ? 'D' : 'U';
    std::reverse(back.begin(), back.end());
    const std::string route = std::string(way) + back;
    constexpr int kSwipeFrames = 4, kStepFrames = kFramesPerSecond * 2 / 3;
    const float swipe = 40.0f * float(session.ScreenHeight()) / float(kHeight);
    for (size_t step = 0; frames > 0; ++step)
    {
        if (frames < kSwipeFrames + 1)
            return session.Frames(frames);
        const char direction = route[step % route.size()];
        const float dx = direction == 'R' ? swipe : direction == 'L' ? -swipe : 0;
        const float dy = direction == 'D' ? swipe : direction == 'U' ? -swipe : 0;
        const int rest = std::min(frames - kSwipeFrames, kStepFrames);
        if (!session.Swipe(dx, dy) || !session.Frames(rest))
            return false;
        frames -= kSwipeFrames + rest;
    }
    return true;
}

bool RunPart(std::string_view part, Session& session, std::string& blocked)
{
    Road road(session, blocked);
    if (part == "author")
        return Author(road);
    if (part == "player")
        return Player(road);
    if (part == "inbox")
        return Inbox(road);
    if (part == "screens")
        return Screens(road);
    return road.Block(std::string(part), "no such part");
}
} // namespace PlaySessionScript
