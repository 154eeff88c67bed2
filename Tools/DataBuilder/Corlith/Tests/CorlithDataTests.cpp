// The game's data read back by the game's own readers: the catalogue through the content catalogue,
// its action lists run by the action interpreter on a real maze, the tutorial through the maze
// reader, and the clips against every sound name the catalogue and the game's code use.
#include "Tools/DataBuilder/Corlith/CorlithData.h"

#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/Actions/Vocabulary.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Useful.h"
#include "Foundation/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace
{
using namespace Corlith;

// Where one item type stands in both trees, ResolvedItems keeps the entry of the theme listed
// first here. Loops over this list also leave caveTheme, the last one, as the current theme when
// they end.
const char* const kThemes[] = {"starterTheme", "caveTheme"};

// The sounds the game's code plays by name (buttons, dialogs, the guide, the maze world, the win music).
const char* const kCodeSounds[] = {"click", "close", "dialogOpen", "tap", "buy", "win", "lose", "missionComplete",
                                   "sageOk", "startPlay", "coinLand", "pop", "collectCoins", "appearBoom",
                                   "appearWhoosh", "destroy", "land", "WinMusic"};

// The mission kinds the game's mission code completes, with the keys each one reads.
const std::map<std::string, std::vector<std::string>> kMissionKinds = {
    {"mazesSolved", {"count"}},         {"mazesPublished", {"count"}},        {"publishBigMaze", {}},
    {"publishMassiveMaze", {}},         {"publishThemedMaze", {"theme"}},     {"publishWithItems", {"requiredItems"}},
    {"publishWithoutItems", {"excludedItems"}}, {"killBonusCreatures", {}},   {"watchReplay", {}},
    {"mazeRating", {"rating", "ratingCount"}},  {"collectPrizes", {"count"}}, {"collectCharacters", {}},
    {"wearCharacter", {"head", "body"}},        {"specialAction", {"actions"}}, {"timedSpecialAction", {"actions"}}};

// The action families of the interpreter, each with its own keys.
const std::vector<std::pair<const char*, void (*)(Vocabulary::Table&)>> kFamilies = {
    {"flow", &Vocabulary::AddFlowActions},         {"outcome and rule", &Vocabulary::AddOutcomeActions},
    {"presentation", &Vocabulary::AddPresentationActions}, {"life, spawning and carrying", &Vocabulary::AddLifeActions},
    {"movement", &Vocabulary::AddMovementActions}, {"shape and appearance", &Vocabulary::AddShapeActions},
    {"questions, passwords and speech", &Vocabulary::AddQuestionActions}, {"specials", &Vocabulary::AddSpecialActions}};

// Null stands for a null dict, a missing key and a value of another kind alike, so lookups can be
// chained: DictAt(DictAt(x, "states"), "default") needs no check between the steps. The pointer is
// borrowed and owns nothing; the value found in `dict` must stay alive while it is used.
const GSDict* DictAt(const GSDict* dict, std::string_view key)
{
    const GSValue* value = dict ? dict->Find(key) : nullptr;
    return value && value->IsDict() ? value->AsDict().dict.get() : nullptr;
}

// The same contract as DictAt for lists: a borrowed pointer, null for a null dict, a missing key
// or a value that is no list. An empty list still comes back as a non-null pointer.
const GSList* ListAt(const GSDict* dict, std::string_view key)
{
    const GSValue* value = dict ? dict->Find(key) : nullptr;
    return value && value->IsList() ? value->AsList().list.get() : nullptr;
}

// A missing key and a value that is no string both give an empty text, so one check for emptiness
// in a test catches an absent, a mistyped and a blank entry together.
std::string TextAt(const GSDict* dict, std::string_view key)
{
    const GSValue* value = dict ? dict->Find(key) : nullptr;
    return value && value->IsString() ? value->AsString() : std::string();
}

// Accepts each numeric kind listed, so a cost written as 5 or as 5.5 passes whichever kind holds
// it. A null pointer is treated as the Null kind and gives false, which lets callers pass the
// result of Find directly.
bool IsNumber(const GSValue* value)
{
    using K = GSValue::Kind;
    const K kind = value != nullptr ? value->kind() : K::Null;
    return kind == K::Double || kind == K::Int32 || kind == K::Int64 || kind == K::UInt64 || kind == K::Float;
}

// The keys come out in the dictionary's own iteration order, not sorted; the tests of the written
// order compare this vector as it is.
std::vector<std::string> Keys(const GSDict& dict)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : dict)
        keys.push_back(key);
    return keys;
}

// Elements that are no strings are dropped without a message, so the size counts strings only: a
// list holding "a", 3 and "b" gives 2. A null list gives an empty vector.
std::vector<std::string> Strings(const GSList* list)
{
    std::vector<std::string> out;
    if (list != nullptr)
        for (const GSValue& value : *list)
            if (value.IsString())
                out.push_back(value.AsString());
    return out;
}

// What a walk over action lists found: the recognised keys, actions with none, sounds, specials.
struct ActionWalk
{
    // These sets grow over all items walked by the same object, so a test walks every item first
    // and checks afterwards. `spawned` holds the arguments of the spawning keys, which must
    // resolve to item types.
    std::set<std::string> used, sounds, specials, spawned;
    // Each entry is a readable complaint with the place it was found. Comparing the whole vector
    // with an empty one makes a failing test print all complaints at once.
    std::vector<std::string> unknown;
    // Set when a question or a password stands anywhere in the lists walked, nested ones included.
    // The interpreter test uses it to decide how many answers a list has to be run with.
    bool dialog = false;
    // The item whose lists are walked, and the names its lists use: (item, action key or
    // `condition`, name).
    std::string owner;
    // Names are only collected during the walk and judged later, because an attribute may be
    // defined by an item that has not been walked yet.
    std::vector<std::tuple<std::string, std::string, std::string>> names;

    // List and Action call each other: an action may carry further lists, and those are walked
    // with a longer `where` so that a complaint shows the whole chain of keys leading to it.
    void List(const GSValue& value, const std::string& where)
    {
        if (!value.IsList())
        {
            unknown.push_back(where + ": not a list");
            return;
        }
        for (const GSValue& action : *value.AsList().list)
            Action(action, where);
    }
    void Action(const GSValue& action, const std::string& where)
    {
        if (!action.IsDict())
        {
            unknown.push_back(where + ": an action that is no dictionary");
            return;
        }
        // One recognised key is enough for the whole dictionary. Keys the interpreter has no
        // branch for are passed over, as they may be parameters of the action beside them; only a
        // dictionary in which nothing is recognised is reported.
        bool recognised = false;
        for (const auto& [key, argument] : *action.AsDict().dict)
        {
            // The interpreter's own lookup decides what counts as an action key, so the walk needs
            // no second list of the vocabulary that could drift from it.
            if (ActionResolver::FindBranch(key) == nullptr)
                continue;
            recognised = true;
            used.insert(key);
            const std::string at = where + " > " + key;
            if (key == "playSound" && argument.IsString())
                sounds.insert(argument.AsString());
            if (key == "specialAction" && argument.IsString())
                specials.insert(argument.AsString());
            // rfind with position 0 can match only at the start, which makes it a prefix test for
            // the whole spawn group. An argument that is no string is entered as an empty name
            // instead of being dropped, so it still reaches the lookup of spawned types.
            if (key.rfind("spawn", 0) == 0 || key == "placeAtOther")
                spawned.insert(argument.IsString() ? argument.AsString() : std::string());
            // The argument maps each answer to a list of actions. Every value in it is walked as a
            // list, so an answer holding something else ends up in `unknown`.
            if ((key == "askQuestion" || key == "askPassword") && argument.IsDict())
            {
                dialog = true;
                for (const auto& [answer, list] : *argument.AsDict().dict)
                    List(list, at + " " + answer);
            }
            // Here the argument is a dictionary of settings and only its "actions" value is a list
            // to walk. Without such a value there is nothing nested to look at.
            if (key.rfind("tryWalk", 0) == 0 && argument.IsDict() && argument.AsDict().dict->Find("actions"))
                List(*argument.AsDict().dict->Find("actions"), at);
            // The argument is itself the list of candidate actions. All of them are walked,
            // whichever one a run would draw.
            if (key == "randomAction")
                List(argument, at);
            // The argument of each of these keys refers to something defined elsewhere: a state,
            // an animation or an attribute. A new action that takes such a name has to be added
            // here and given its case in the test that reads `names`, or a misspelt name goes
            // unnoticed.
            static const std::set<std::string> naming = {"setState", "animateOnce", "setAnimation", "animateCarriedOnce",
                                                         "waitForUncollide", "waitForUnneighbour", "uncollideWith"};
            if (naming.count(key) && argument.IsString())
                names.emplace_back(owner, key, argument.AsString());
        }
        if (!recognised)
            unknown.push_back(where + ": no key of the vocabulary");
    }
    // A trigger table: trigger kind -> condition word -> list.
    void Table(const GSDict* table, const std::string& where)
    {
        // An item or state without this table passes null, which is no error and adds nothing.
        if (table == nullptr)
            return;
        for (const auto& [trigger, conditions] : *table)
        {
            if (!conditions.IsDict())
            {
                unknown.push_back(where + " " + trigger + ": not a dictionary of conditions");
                continue;
            }
            for (const auto& [word, list] : *conditions.AsDict().dict)
            {
                // Condition words are recorded under the made-up key "condition", which lands in
                // the attribute case when the names are judged.
                names.emplace_back(owner, "condition", word);
                List(list, where + " " + trigger + " " + word);
            }
        }
    }
    // Every list of a resolved item: base lists, each state's own, its carrier's and its buttons'.
    void Entry(const GSDict& item, const std::string& type)
    {
        // Must be set before any table is walked, since Table and Action stamp it on each name
        // they record. List called on its own, as the interpreter test does, leaves it empty.
        owner = type;
        Table(DictAt(&item, "baseActions"), type + " base");
        if (const GSDict* states = DictAt(&item, "states"))
            for (const auto& [name, state] : *states)
            {
                if (!state.IsDict())
                    continue;
                // The state's keys are read through the null-tolerant helpers, so a state without
                // actions, carrier actions or buttons simply adds nothing.
                const GSDict* s = state.AsDict().dict.get();
                Table(DictAt(s, "actions"), type + " " + name);
                Table(DictAt(s, "carrierActions"), type + " " + name + " carrier");
                if (const GSList* buttons = ListAt(s, "buttons"))
                    for (const GSValue& button : *buttons)
                        for (const char* key : {"actions", "carrierActions"})
                            if (button.IsDict() && button.AsDict().dict->Find(key))
                                List(*button.AsDict().dict->Find(key), type + " " + name + " button");
            }
    }
};

// Every sound name a catalogue value names, wherever it stands.
void CollectSounds(const GSValue& value, std::set<std::string>& sounds)
{
    // Keys whose value is one sound name. A catalogue key that names a sound in a new way must be
    // added to this set or the next, otherwise its clip is not checked.
    static const std::set<std::string> single = {"playSound", "killSound", "appearSound", "disappearSound"};
    static const std::set<std::string> lists = {"leftFootsteps", "rightFootsteps", "menuMusics", "solveMusics", "ambiences"};
    // A value is either a list or a dictionary or a leaf. List elements are searched in turn, and
    // the dictionary check that follows ends the call for lists and leaves.
    if (value.IsList())
        for (const GSValue& element : *value.AsList().list)
            CollectSounds(element, sounds);
    if (!value.IsDict())
        return;
    for (const auto& [key, inner] : *value.AsDict().dict)
    {
        if (single.count(key) && inner.IsString())
            sounds.insert(inner.AsString());
        // An entry that is no list becomes a null pointer, for which Strings returns nothing, so a
        // mistyped value adds no names.
        if (lists.count(key))
            for (const std::string& name : Strings(inner.IsList() ? inner.AsList().list.get() : nullptr))
                sounds.insert(name);
        // The search goes on inside every value, also one just matched, because sounds can stand
        // at any depth; the set swallows names met twice.
        CollectSounds(inner, sounds);
    }
}

// A set loses duplicates, which the sound test uses: comparing its size with the number of recipes
// shows whether a name was listed twice.
std::set<std::string> MadeClips()
{
    std::set<std::string> made;
    for (const CorlithData::ClipRecipe& clip : CorlithData::Clips())
        made.insert(std::string(clip.name));
    return made;
}

// Keeps errors, asserts and exceptions in the order they were logged and leaves the other entry
// types out, so a warning does not fail a test. Comparing the result with an empty vector prints
// the messages on failure.
std::vector<std::string> Errors(const LogCapture& log)
{
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError || entry.type == kLogTypeAssert || entry.type == kLogTypeException)
            errors.push_back(entry.message);
    return errors;
}

// Parses the real catalogue before each test and installs it as the game's global data. The Data
// functions the tests call read that global together with the current maze in PlayerRecord, so a
// test picks a theme with UseTheme before it asks for themed items.
class CorlithCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so the tests may rely on a
        // parsed catalogue in m_catalogue.
        std::optional<std::string> text = CorlithData::CatalogueText();
        ASSERT_TRUE(text);
        // Must stand before the parse: the capture has to be open already when the parser logs an
        // error.
        LogCapture log;
        m_catalogue = Data::Parse(*text);
        ASSERT_TRUE(m_catalogue);
        EXPECT_EQ(Errors(log), std::vector<std::string>{});
        Data::set_data(m_catalogue);
    }
    void TearDown() override
    {
        // Both globals outlive the fixture object, so they are cleared here; otherwise a later
        // test would start with this one's maze and catalogue.
        PlayerRecord::currentMaze = nullptr;
        Data::set_data(nullptr);
    }
    // The current maze is one of that theme: the item tree is the theme's with the common items.
    static void UseTheme(const std::string& theme)
    {
        // A fresh dictionary replaces the previous maze, so no key set by an earlier step carries
        // over to the next theme.
        PlayerRecord::currentMaze = std::make_shared<GSDict>();
        PlayerRecord::currentMaze->Set("mazeId", GSValue("catalogue-test"));
        PlayerRecord::currentMaze->Set("theme", GSValue(theme));
    }
    // Every item entry of every theme's tree, resolved, by type.
    std::map<std::string, DictPtr> ResolvedItems()
    {
        // Changes the current theme as a side effect and leaves caveTheme, the last of kThemes, in
        // place. A caller that needs another theme has to set it again afterwards.
        std::map<std::string, DictPtr> items;
        for (const char* theme : kThemes)
        {
            UseTheme(theme);
            for (const DictPtr& entry : Data::GetItemsDataFlattened())
            {
                const std::string type = TextAt(entry.get(), "key");
                // The first theme to hold a type wins. A type in both trees is kept as
                // starterTheme resolves it, and the cave's variant is not in this map.
                if (!items.count(type))
                    items[type] = Data::GetItemData(type);
            }
        }
        return items;
    }

    // Shared with the Data global. It also keeps alive the dictionaries that borrowed pointers in
    // the tests lead into.
    DictPtr m_catalogue;
};

TEST_F(CorlithCatalogueTest, SectionsStandInTheirWrittenOrderAndTheReadersFindWhatTheScreensAskFor)
{
    // The vector comparison covers order as well as presence: two sections swapped in the text
    // fail here, and so does a section added without being listed.
    EXPECT_EQ(Keys(*m_catalogue), (std::vector<std::string>{"menuMusics", "coinRuns", "swearReplacements", "titleWords", "commonItems",
                                                           "characters", "freeCharacters", "equipment", "themes", "missions",
                                                           "stats", "shares"}));
    // Mazes and records store the keys; the player reads the names.
    EXPECT_EQ(Keys(*Data::GetThemesData()), (std::vector<std::string>{"starterTheme", "caveTheme"}));
    EXPECT_EQ(Data::GetThemeDisplayName("starterTheme"), "Starter");
    EXPECT_EQ(Data::GetThemeDisplayName("caveTheme"), "Cave");
    for (const char* theme : kThemes)
    {
        UseTheme(theme);
        EXPECT_EQ(Data::GetCurrentThemeName(), theme);
        for (const char* key : {"items", "background", "sound", "wall", "path", "solveMusics", "ambiences"})
        {
            EXPECT_TRUE(Data::GetCurrentThemeData()->Find(key)) << theme << " lacks " << key;
        }
        EXPECT_FALSE(Data::GetCurrentBonusFliers().AsList().list->empty()) << theme;
        EXPECT_FALSE(Data::GetCurrentBonusUndergrounders().AsList().list->empty()) << theme;
        // The build menu: its top level and every folder list something to place.
        const std::vector<DictPtr> top = Data::GetItemsDataOrdered();
        // A lower bound, so entries can be added to the menu without touching this test.
        EXPECT_GE(top.size(), 5u) << theme;
        for (const DictPtr& entry : top)
        {
            EXPECT_FALSE(Data::GetItemThumbName(TextAt(entry.get(), "key")).empty()) << TextAt(entry.get(), "key");
            if (entry->Contains("folder"))
            {
                // A folder's cell shows its description.
                EXPECT_FALSE(TextAt(entry.get(), "description").empty()) << TextAt(entry.get(), "key");
                EXPECT_FALSE(Data::GetFolderItemsDataOrdered(TextAt(entry.get(), "key")).empty()) << TextAt(entry.get(), "key");
            }
        }
    }
    PlayerRecord::currentMaze = nullptr;

    // Characters: two series, the free ones in the first, every look priced and prefixed.
    const std::vector<DictPtr> series = Data::GetCharactersDataOrdered();
    // Fatal on purpose, since series[0] is indexed further down.
    ASSERT_EQ(series.size(), 2u);
    for (const DictPtr& one : series)
        for (const DictPtr& character : Data::GetCharactersDataOrdered(TextAt(one.get(), "key")))
        {
            EXPECT_FALSE(TextAt(character.get(), "prefix").empty()) << TextAt(character.get(), "key");
            EXPECT_TRUE(IsNumber(character->Find("cost"))) << TextAt(character.get(), "key");
        }
    EXPECT_EQ(Data::GetFirstCharacter(), "mole");
    for (const std::string& free : Data::GetFreeCharacterNames())
    {
        // A free character has to belong to the first series. The failure text gives the reason:
        // one from a later series would still be locked for a player at level 1.
        EXPECT_EQ(Data::GetCharacterSeriesForCharacter(free), TextAt(series[0].get(), "key")) << free << " is free but locked at level 1";
    }

    // Title words for every level, stats and shares with the texts the result screen shows.
    for (int level = 1; level <= 10; ++level)
    {
        EXPECT_FALSE(Strings(Data::GetNouns(level).AsList().list.get()).empty()) << level;
        EXPECT_FALSE(Strings(Data::GetAdjectives(level).AsList().list.get()).empty()) << level;
    }
    // (Drawing a stat or share takes the engine's generator: the entries are checked as they stand.)
    for (const GSValue& stat : *m_catalogue->Find("stats")->AsList().list)
    {
        const GSDict* entry = stat.AsDict().dict.get();
        EXPECT_FALSE(TextAt(entry, "title").empty());
        // True when both bounds are there or both are missing; a stat with a minimum and no
        // maximum fails. The next check does the same for the float range.
        EXPECT_EQ(entry->Contains("minInt"), entry->Contains("maxInt"));
        EXPECT_EQ(entry->Contains("minFloat"), entry->Contains("maxFloat"));
    }
    for (const GSValue& share : *m_catalogue->Find("shares")->AsList().list)
        for (const char* key : {"button", "activity", "resultTitle", "resultMessage", "resultButton"})
        {
            EXPECT_FALSE(TextAt(share.AsDict().dict.get(), key).empty()) << key;
        }
    for (const GSValue& entry : *Data::GetSwearReplacements().AsList().list)
    {
        // Each entry must be a list with two strings in it. Anything else, such as a bare string,
        // becomes a null list and counts 0.
        EXPECT_EQ(Strings(entry.IsList() ? entry.AsList().list.get() : nullptr).size(), 2u);
    }
}

// Every explosion's data in the catalogue, by where it stands.
void CollectExplosions(const GSValue& value, const std::string& where, std::vector<std::pair<std::string, const GSValue*>>& found)
{
    // The keys under which an explosion's settings may stand. One stored under another key is not
    // checked by the test that calls this.
    static const std::set<std::string> keys = {"explosion", "appearExplosion", "disappearExplosion", "deathExplosion"};
    if (value.IsList())
        for (const GSValue& element : *value.AsList().list)
            CollectExplosions(element, where, found);
    if (!value.IsDict())
        return;
    for (const auto& [key, inner] : *value.AsDict().dict)
    {
        // Stores a pointer into the catalogue, not a copy, so the catalogue must outlive `found`.
        if (keys.count(key))
            found.emplace_back(where + " " + key, &inner);
        // Explosions are searched as well, so one nested in another is found too. The path grows
        // by one key per level, while elements of a list share the path of their list.
        CollectExplosions(inner, where + " " + key, found);
    }
}

// The theme effects are read by engine-bound behaviours (background, bonus creatures, tile edges,
// fragments) that take their keys without a presence test: each key they read is there, of its kind.
TEST_F(CorlithCatalogueTest, ThemeEffectsCarryEveryKeyTheirReadersTake)
{
    // Written as pairs of minimum and maximum, because the range check below walks it in steps of
    // two: i = 0 compares minTens with maxTens, i = 2 minFives with maxFives, i = 4 minOnes with
    // maxOnes. A new key has to come with its partner.
    const std::vector<std::string> pieces = {"minTens", "maxTens", "minFives", "maxFives", "minOnes", "maxOnes"};
    const std::vector<std::string> floaterNumbers = {"minCount", "maxCount", "minScale", "maxScale", "minAlpha", "maxAlpha",
                                                     "directionX", "directionY", "minSpeed", "maxSpeed"};
    // The two kinds of bonus creature share most checks and differ in the keys for their frames
    // and sounds, so those keys are kept as data: `frames` names lists of sprites, `sounds` names
    // single texts.
    struct Creatures
    {
        const char* list;
        std::vector<std::string> frames, sounds;
    };
    const Creatures creatures[] = {{"bonusFliers", {"flyFrames", "deathFrames"}, {"killSound"}},
                                   {"bonusUndergrounders", {"animateOnce"}, {"appearSound", "disappearSound", "killSound"}}};
    for (const char* theme : kThemes)
    {
        const DictPtr data = Data::GetThemeData(theme);
        const GSDict* background = DictAt(data.get(), "background");
        EXPECT_FALSE(Strings(ListAt(background, "sprites")).empty()) << theme;
        const GSDict* floaters = DictAt(background, "floaters");
        ASSERT_TRUE(floaters) << theme;
        for (const auto& [kind, floater] : *floaters)
        {
            // A floater that is no dictionary becomes null, and the checks below then fail with
            // its name instead of touching it.
            const GSDict* f = floater.IsDict() ? floater.AsDict().dict.get() : nullptr;
            EXPECT_FALSE(Strings(ListAt(f, "sprites")).empty()) << theme << " " << kind;
            for (const std::string& key : floaterNumbers)
            {
                EXPECT_TRUE(IsNumber(f ? f->Find(key) : nullptr)) << theme << " " << kind << " " << key;
            }
        }
        for (const Creatures& kind : creatures)
            for (const GSValue& entry : *ListAt(data.get(), kind.list))
            {
                const GSDict* c = entry.IsDict() ? entry.AsDict().dict.get() : nullptr;
                ASSERT_TRUE(c) << theme << " " << kind.list << " holds something other than a creature";
                for (const std::string& key : kind.frames)
                {
                    EXPECT_FALSE(Strings(ListAt(c, key)).empty()) << theme << " " << kind.list << " " << key;
                }
                for (const std::string& key : kind.sounds)
                {
                    EXPECT_FALSE(TextAt(c, key).empty()) << theme << " " << kind.list << " " << key;
                }
                const GSDict* offset = DictAt(c, "spriteOffset");
                EXPECT_TRUE(offset && IsNumber(offset->Find("x")) && IsNumber(offset->Find("y"))) << theme << " " << kind.list;
                // `list` is a C string, so it is wrapped in a std::string to compare the
                // characters and not the addresses. Only the fliers are required to have a shadow.
                if (std::string(kind.list) == "bonusFliers")
                {
                    EXPECT_FALSE(TextAt(c, "shadowSprite").empty()) << theme;
                }
                for (std::size_t i = 0; i < pieces.size(); i += 2)
                {
                    // Fatal because the line after it dereferences both values. Equal bounds are
                    // allowed there, which fixes the number of pieces.
                    ASSERT_TRUE(IsNumber(c->Find(pieces[i])) && IsNumber(c->Find(pieces[i + 1]))) << theme << " " << pieces[i];
                    EXPECT_LE(Useful::ObjectToInt(*c->Find(pieces[i])), Useful::ObjectToInt(*c->Find(pieces[i + 1]))) << theme << " " << pieces[i];
                }
            }
        // Tiles draw a random variant of each: a list of lists of sprite names.
        const GSDict* path = DictAt(data.get(), "path");
        // Both levels are checked: the outer list must hold at least one variant, and each variant
        // must name at least one sprite.
        for (const char* key : {"floor", "edge", "bottomEdge", "topCorner", "bottomCorner", "wallEdge", "wallCorner"})
        {
            const GSList* variants = ListAt(path, key);
            ASSERT_TRUE(variants && !variants->empty()) << theme << " " << key;
            for (const GSValue& variant : *variants)
            {
                EXPECT_FALSE(Strings(variant.IsList() ? variant.AsList().list.get() : nullptr).empty()) << theme << " " << key;
            }
        }
        EXPECT_FALSE(Strings(ListAt(DictAt(path, "defaultFragments"), "fragments")).empty()) << theme;
    }
    // An explosion takes only its four keys, each optional, each of its kind.
    std::vector<std::pair<std::string, const GSValue*>> explosions;
    // The GSValue wrapped around the catalogue is a temporary, yet the pointers collected stay
    // valid: they point into the dictionary that m_catalogue goes on owning.
    CollectExplosions(GSValue(GSDictRef{m_catalogue, false}), "", explosions);
    // Guards against a search that finds nothing, in which case the loop below would pass without
    // checking anything.
    EXPECT_GE(explosions.size(), 5u);
    for (const auto& [where, value] : explosions)
    {
        ASSERT_TRUE(value->IsDict()) << where;
        for (const auto& [key, inner] : *value->AsDict().dict)
        {
            if (key == "fragments")
            {
                EXPECT_FALSE(Strings(inner.IsList() ? inner.AsList().list.get() : nullptr).empty()) << where;
            }
            else
            {
                // Fails in two ways: a key other than the numeric three, such as a misspelt
                // "lifeTime", and a known key whose value is no number.
                EXPECT_TRUE((key == "fragmentCount" || key == "power" || key == "lifetime") && IsNumber(&inner)) << where << " " << key;
            }
        }
    }
}

TEST_F(CorlithCatalogueTest, EveryEntryIsFoundUnderItsOwnNameAndResolvesToAStartingState)
{
    for (const char* theme : kThemes)
    {
        // The lookups below answer for the current maze's theme, so the same names are asked for
        // once per theme.
        UseTheme(theme);
        for (const char* type : {"hero", "wall", "start", "finish", "coin", "coinPile", "coinChest"})
        {
            EXPECT_TRUE(Data::GetItemData(type)) << type << " in " << theme;
        }
        // A random entry is drawn with the engine's generator: each of its entries resolves.
        const DictPtr randomPrize = Data::GetItemOrFolderData("randomPrize");
        // Both conditions are fatal, as the entry is dereferenced in the lines that follow.
        ASSERT_TRUE(randomPrize && randomPrize->Contains("random"));
        ASSERT_FALSE(Data::MakeList(*randomPrize).empty());
        for (const DictPtr& prize : Data::MakeList(*randomPrize))
        {
            EXPECT_TRUE(Data::GetItemData(TextAt(prize.get(), "key"))) << TextAt(prize.get(), "key");
        }
        for (const DictPtr& entry : Data::GetItemsDataFlattenedWithFolders(*Data::GetItemsData()))
        {
            // A search that met the name inside an earlier entry (a state, a condition) would hand
            // out the wrong dictionary.
            const std::string name = TextAt(entry.get(), "key");
            // Compares addresses, not contents: the lookup by name must hand back this very
            // dictionary. An equal-looking one from another place in the tree would not do.
            EXPECT_EQ(Data::GetItemOrFolderData(name).get(), entry.get()) << name << " is shadowed in " << theme;
            // An entry with neither a parent nor a starting state of its own is not put through
            // the state checks below.
            if (!entry->Contains("parent") && !entry->Contains("initialState"))
                continue;
            const DictPtr item = Data::GetItemData(name);
            ASSERT_TRUE(item) << name;
            const GSDict* states = DictAt(item.get(), "states");
            // The initial state is read from the resolved item and not from `entry`, so a state or
            // an initialState inherited from the parent counts.
            const GSDict* initial = DictAt(states, TextAt(item.get(), "initialState"));
            ASSERT_TRUE(initial) << name << " has no starting state";
            EXPECT_TRUE(ListAt(DictAt(initial, "animations"), "idle")) << name << " starts without an idle animation";
            if (entry->Contains("displayName"))
            {
                // A displayName marks an entry the player can pick, which therefore needs a cost
                // and a thumbnail. Entries without one skip this check.
                EXPECT_TRUE(item->Find("cost") && !TextAt(item.get(), "thumb").empty()) << name << " is in the menu without price or thumb";
            }
        }
    }
    // Prizes: the collection screen shows the first idle frame of each prize's own default state.
    const DictPtr prizes = Data::GetPrizesData();
    ASSERT_GE(prizes->size(), 3u);
    for (const auto& [name, prize] : *prizes)
    {
        const GSDict* entry = prize.AsDict().dict.get();
        EXPECT_FALSE(TextAt(entry, "displayName").empty()) << name;
        // The chain starts at the prize's own entry and not at the resolved item, so an idle
        // animation it would only inherit does not satisfy the check.
        EXPECT_FALSE(Strings(ListAt(DictAt(DictAt(DictAt(entry, "states"), "default"), "animations"), "idle")).empty()) << name;
        // Read from the resolved item, unlike the check before it, so a "sparkle" inherited from a
        // parent is enough.
        EXPECT_TRUE(Data::GetItemData(name)->Find("sparkle")) << name << " would stay in a solve without coins and prizes";
    }
}

TEST_F(CorlithCatalogueTest, EveryActionIsOfTheVocabularyAndTheItemsUseEveryFamily)
{
    ActionWalk walk;
    for (const auto& [type, item] : ResolvedItems())
        walk.Entry(*item, type);
    // Checked after all items were walked, so a single run lists every unknown action with its
    // item, trigger and condition.
    EXPECT_EQ(walk.unknown, std::vector<std::string>{});
    for (const auto& [family, add] : kFamilies)
    {
        // A fresh table for each family, so it holds only the keys that this family's function
        // adds and a hit can be credited to it.
        Vocabulary::Table table;
        add(table);
        bool used = false;
        // One used key is enough for the family; the test does not ask for every action to occur
        // in some item.
        for (const auto& [key, branch] : table)
            used = used || walk.used.count(std::string(key));
        EXPECT_TRUE(used) << "no item uses an action of the " << family << " family";
    }
    for (const std::string& type : walk.spawned)
    {
        // The lookup uses the theme that ResolvedItems left current.
        EXPECT_TRUE(Data::GetItemData(type)) << "spawns the unknown type '" << type << "'";
    }
}

// A name that nothing defines makes a list that never runs, an animation that never plays or a wait
// that never ends, all in silence.
TEST_F(CorlithCatalogueTest, EveryStateAnimationAndAttributeTheListsAndRulesNameIsDefined)
{
    const std::map<std::string, DictPtr> items = ResolvedItems();
    // The words seeded here are condition words that no item lists as an attribute: "always" and
    // the walking tests. All other words have to come from the items' own lists, gathered in the
    // loop below.
    std::set<std::string> attributes = {"always",       "canWalkLeft",   "cannotWalkLeft",  "canWalkRight",  "cannotWalkRight",
                                        "canWalkUp",    "cannotWalkUp",  "canWalkDown",     "cannotWalkDown"};
    // Kept per item type, because an item can only go to its own states and play its own
    // animations; a state of the same name in another item does not count. Attributes are pooled
    // over all items instead, since a condition speaks about the other item.
    std::map<std::string, std::set<std::string>> states, animations;
    std::set<std::string> carriedAnimations;
    // First pass, definitions only. It has to finish for all items before the second pass checks
    // names, as an item may refer to an attribute that a later one defines.
    for (const auto& [type, item] : items)
    {
        for (const std::string& word : Strings(ListAt(item.get(), "baseAttributes")))
            attributes.insert(word);
        for (const auto& [name, state] : *DictAt(item.get(), "states"))
        {
            const GSDict* s = state.AsDict().dict.get();
            states[type].insert(name);
            for (const char* key : {"attributes", "carrierAttributes"})
                for (const std::string& word : Strings(ListAt(s, key)))
                    attributes.insert(word);
            if (const GSDict* own = DictAt(s, "animations"))
                for (const std::string& animation : Keys(*own))
                {
                    animations[type].insert(animation);
                    // animateCarriedOnce plays on whatever is being carried, so its name is
                    // compared with the animations of every item's "carried" state and not with
                    // those of the acting item.
                    if (name == "carried")
                        carriedAnimations.insert(animation);
                }
        }
    }
    ActionWalk walk;
    for (const auto& [type, item] : items)
    {
        walk.Entry(*item, type);
        if (item->Contains("childItem"))
        {
            EXPECT_TRUE(items.count(TextAt(item.get(), "childItem"))) << type << "'s child is no item type";
        }
        for (const auto& [name, state] : *DictAt(item.get(), "states"))
            for (const char* rule : {"blocks", "halfBlocks", "pushableBy"})
                for (const std::string& word : Strings(ListAt(state.AsDict().dict.get(), rule)))
                {
                    // "all" is accepted as a rule word without being an attribute of any item.
                    EXPECT_TRUE(word == "all" || attributes.count(word)) << type << " " << name << " " << rule << " names " << word;
                }
    }
    // Each recorded name is judged by the key it came from. What falls through to the last case
    // are the waits, uncollideWith and the condition words, all of which name attributes.
    for (const auto& [owner, key, name] : walk.names)
    {
        if (key == "setState")
        {
            EXPECT_TRUE(states[owner].count(name)) << owner << " goes to the unknown state " << name;
        }
        else if (key == "animateOnce" || key == "setAnimation")
        {
            EXPECT_TRUE(animations[owner].count(name)) << owner << " plays the unknown animation " << name;
        }
        else if (key == "animateCarriedOnce")
        {
            EXPECT_TRUE(carriedAnimations.count(name)) << owner << " plays " << name << ", which nothing carried has";
        }
        else
        {
            EXPECT_TRUE(attributes.count(name)) << owner << " " << key << " names " << name << ", which no item has";
        }
    }
    // Guards against a walk that records nothing, which would make the loop above pass without a
    // single check.
    EXPECT_FALSE(walk.names.empty());
}

// The solve screen as the actions reach it: a hero, the catalogue's missions, every dialog kept for
// the test to answer; sounds and explosions recorded.
class SolveStandIn : public IMazeHost, public IPlayModes
{
public:
    // Points into the maze of the current run and owns nothing. RunList sets it after the maze has
    // started and clears it before the next maze is read.
    Item* hero = nullptr;
    // Filled by all runs together and compared with the clips made once they are over.
    std::set<std::string> sounds;
    std::vector<std::string> questionButtons;
    // The dialogs' completions are stored and not called at once, so the maze goes on running for
    // a while with the dialog open, as it would with a player who takes time to answer.
    std::function<void(int32_t)> question;
    std::function<void(const std::string&)> password;
    std::vector<DictPtr> missions;

    bool SolveScreenAlive() const override { return true; }
    // One prize is owned, so code that draws from the unlocked prizes has something to draw.
    std::vector<std::string> UnlockedPrizes() const override { return {"crown"}; }
    DictPtr GetPathData() const override { return Data::GetPathData(); }
    void PlaySound(const std::string& name) override { sounds.insert(name); }

    Item* SolveHero() override { return hero; }
    std::vector<DictPtr> CurrentMissions() override { return missions; }
    void MultiButtonDialog(const std::string&, const std::vector<std::string>& buttons, std::function<void(int32_t)> completion) override
    {
        // The buttons are kept in the order shown, because the completion expects an index into
        // that order and the right answer need not come first.
        questionButtons = buttons;
        question = std::move(completion);
    }
    void InputDialog(const std::string&, const std::string&, int32_t, std::function<void(const std::string&)> completion) override
    {
        password = std::move(completion);
    }
};

// The texts an item's builder typed: the password or question first, the right answer second.
const char* const kTexts[] = {"Open Sesame", "right", "wrong", "also wrong"};

// Builds a 7 by 7 maze with the tested item in the middle at (3, 3), the hero directly above it in
// the grid at (3, 2) and a coin beside it at (4, 3). The ids 1, -1 and 2 are how RunList finds
// them again. All other tiles are empty dictionaries.
DictPtr MazeHolding(const std::string& theme, const std::string& type)
{
    auto dict = std::make_shared<GSDict>();
    dict->Set("title", GSValue("Catalogue"));
    dict->Set("mazeId", GSValue("catalogue-test"));
    dict->Set("userId", GSValue("author"));
    dict->Set("theme", GSValue(theme));
    dict->Set("width", GSValue(int64_t(7)));
    dict->Set("height", GSValue(int64_t(7)));
    GSList tiles;
    for (int i = 0; i < 49; ++i)
    {
        auto tile = std::make_shared<GSDict>();
        // Gives the tile one item. All three placed items get the same texts, so an item that asks
        // a question or a password has them whichever one it is.
        auto place = [&](const std::string& what, int64_t id) {
            auto item = std::make_shared<GSDict>();
            item->Set("type", GSValue(what));
            item->Set("id", GSValue(id));
            GSList texts;
            for (const char* text : kTexts)
                texts.emplace_back(text);
            item->Set("texts", GSValue::MakeList(std::move(texts)));
            GSList items;
            items.emplace_back(GSDictRef{item, false});
            tile->Set("items", GSValue::MakeList(std::move(items)));
        };
        // Tiles are stored row by row, index = x + y * 7, so (3, 3) is 24. The next two conditions
        // give 17 for the hero and 25 for the coin.
        if (i == 3 + 3 * 7)
            place(type, 1);
        if (i == 3 + 2 * 7)
            place("hero", -1);
        if (i == 4 + 3 * 7)
            place("coin", 2);
        tiles.emplace_back(GSDictRef{tile, false});
    }
    dict->Set("tiles", GSValue::MakeList(std::move(tiles)));
    return dict;
}

// One list of an item run on a fresh maze of the theme for four seconds, its dialog answered the
// way `answer` says (0 right, 1 wrong, 2 cancelled).
enum class Runner
{
    Item,    // the item acts, the other item is the hero (the hero's partner is a coin)
    Carrier, // the hero carries the item and acts, the other item is the carried one
    Carried, // the hero carries the item, which acts alone (its buttons)
};

void RunList(SolveStandIn& screen, const std::string& theme, const std::string& type, const std::string& state,
             const GSList& list, Runner runner, int answer)
{
    // the last run's hero went with its maze: the new maze's first actions must not find it
    screen.hero = nullptr;
    // A new maze for each run, so what one list destroys or moves cannot influence the next. It is
    // released when the function returns.
    std::unique_ptr<Maze> maze = MazeSerialization::Deserialize(*MazeHolding(theme, type), false);
    ASSERT_TRUE(maze);
    maze->Start();
    screen.hero = maze->ItemWithId(-1);
    // For the type "hero" the acting item is the maze's hero with id -1, not the one placed in the
    // middle, and the coin takes the partner's place.
    Item* subject = type == "hero" ? screen.hero : maze->ItemWithId(1);
    Item* partner = type == "hero" ? maze->ItemWithId(2) : screen.hero;
    // A fatal assertion leaves only this helper. The calling test goes on with the next list and
    // still reaches the lines that put the global interfaces back.
    ASSERT_TRUE(subject && partner);
    // The list belongs to this state, so the item is put into it before the actions run.
    subject->SetState(state);
    // Cleared after Start and SetState, so a dialog opened by either is dropped and the one
    // answered below comes from the list or from the frames after it. Completions of an earlier
    // run go too; their maze no longer exists.
    screen.question = nullptr;
    screen.password = nullptr;
    if (runner == Runner::Item)
        ActionResolver::DoActions(*subject, list, partner);
    else
    {
        // Carrying comes first because both remaining runners act on a carried item. They differ
        // in who acts: the hero with the item as partner, or the item with no partner at all.
        screen.hero->Carry(*subject);
        if (runner == Runner::Carrier)
            ActionResolver::DoActions(*screen.hero, list, subject);
        else
            ActionResolver::DoActions(*subject, list, nullptr);
    }
    // 120 frames of 1/30 second are the four seconds. The dialogs are answered at frame 30, after
    // one second of updates, which gives a list time to open its dialog after a short wait.
    for (int frame = 0; frame < 120; ++frame)
    {
        if (frame == 30 && screen.question)
        {
            const auto right = std::find(screen.questionButtons.begin(), screen.questionButtons.end(), "right");
            const int32_t index = int32_t(right - screen.questionButtons.begin());
            // With three buttons and "right" at index 2, answer 0 sends 2, answer 1 sends (2 + 1)
            // % 3 = 0, a wrong one, and answer 2 sends -1 for a dialog closed without a choice.
            screen.question(answer == 0 ? index : answer == 1 ? (index + 1) % 3 : -1);
        }
        if (frame == 30 && screen.password)
            screen.password(answer == 0 ? "open sesame" : answer == 1 ? "nope" : "");
        maze->Update(1.0f / 30);
    }
}

TEST_F(CorlithCatalogueTest, EveryListRunsThroughTheInterpreterOnAMazeOfEachThemeWithoutAnError)
{
    SolveStandIn screen;
    // The three interfaces are process-wide. The previous ones are remembered so they can be put
    // back at the end, because `screen` lives on this function's stack.
    IMazeHost& previousHost = GetIMazeHost();
    IActionResolver& previousResolver = GetIActionResolver();
    IPlayModes& previousModes = GetIPlayModes();
    SetIMazeHost(&screen);
    SetIPlayModes(&screen);
    SetIActionResolver(&GetActionResolverDoor());
    // The missions of all ten levels are current at the same time, so an action that reports to
    // the missions meets each kind in one pass.
    for (int level = 1; level <= 10; ++level)
        for (const DictPtr& mission : Data::GetMissions(level))
            screen.missions.push_back(mission);

    int runs = 0;
    for (const char* theme : kThemes)
    {
        UseTheme(theme);
        for (const DictPtr& entry : Data::GetItemsDataFlattened())
        {
            const std::string type = TextAt(entry.get(), "key");
            const DictPtr item = Data::GetItemData(type);
            const GSDict* states = DictAt(item.get(), "states");
            if (states == nullptr)
                continue;
            for (const auto& [stateName, stateValue] : *states)
            {
                const GSDict* state = stateValue.IsDict() ? stateValue.AsDict().dict.get() : nullptr;
                // Each list with the runner it belongs to.
                std::vector<std::pair<GSList, Runner>> lists;
                auto tableLists = [&](const GSDict* table, Runner runner) {
                    if (table != nullptr)
                        for (const auto& [trigger, conditions] : *table)
                            if (conditions.IsDict())
                                for (const auto& [word, list] : *conditions.AsDict().dict)
                                    if (list.IsList())
                                        lists.emplace_back(*list.AsList().list, runner);
                };
                tableLists(DictAt(state, "actions"), Runner::Item);
                // Base lists are valid in every state, so they are run again for each one; a base
                // list may work in one state and log an error in another.
                tableLists(DictAt(item.get(), "baseActions"), Runner::Item);
                tableLists(DictAt(state, "carrierActions"), Runner::Carrier);
                if (const GSList* buttons = ListAt(state, "buttons"))
                    for (const GSValue& button : *buttons)
                    {
                        if (const GSList* own = ListAt(button.AsDict().dict.get(), "actions"))
                            lists.emplace_back(*own, Runner::Carried);
                        if (const GSList* carrier = ListAt(button.AsDict().dict.get(), "carrierActions"))
                            lists.emplace_back(*carrier, Runner::Carrier);
                    }
                for (const auto& [list, runner] : lists)
                {
                    // A walk of this one list tells whether it can open a dialog. If so it runs
                    // three times, right, wrong and cancelled; otherwise the answer makes no
                    // difference and one run is enough.
                    ActionWalk walk;
                    walk.List(GSValue::MakeList(GSList(list)), type);
                    for (int answer = 0; answer < (walk.dialog ? 3 : 1); ++answer)
                    {
                        ++runs;
                        // A new capture for each run ties an error to the item, state, theme and
                        // answer named in the message.
                        LogCapture log;
                        RunList(screen, theme, type, stateName, list, runner, answer);
                        EXPECT_EQ(Errors(log), std::vector<std::string>{})
                            << type << " (" << stateName << ") in " << theme << ", answer " << answer;
                    }
                }
            }
        }
    }
    // Fails if no list was found at all, in which case the loops above would have passed without
    // running anything.
    EXPECT_GT(runs, 0);
    const std::set<std::string> made = MadeClips();
    for (const std::string& sound : screen.sounds)
    {
        EXPECT_TRUE(made.count(sound)) << "the maze played '" << sound << "', which is never made";
    }

    // Put back before `screen` is destroyed; otherwise the globals would refer to an object that
    // is gone.
    SetIActionResolver(&previousResolver);
    SetIPlayModes(&previousModes);
    SetIMazeHost(&previousHost);
}

TEST_F(CorlithCatalogueTest, EveryLevelHasThreeMissionsOfKindsTheMissionCodeKnows)
{
    // Only `specials` is used from this walk: the special actions that some item reports, which
    // missions may ask for.
    ActionWalk walk;
    for (const auto& [type, item] : ResolvedItems())
        walk.Entry(*item, type);
    std::set<std::string> looks;
    for (const DictPtr& series : Data::GetCharactersDataOrdered())
        for (const DictPtr& character : Data::GetCharactersDataOrdered(TextAt(series.get(), "key")))
            looks.insert(TextAt(character.get(), "key"));
    // Accepts folders as well as items and is content with a single theme, since a mission may ask
    // for something only one theme offers. The capture is never examined, so messages logged by a
    // miss do not matter. The theme tried last stays current afterwards.
    auto isItemType = [](const std::string& type) {
        for (const char* theme : kThemes)
        {
            UseTheme(theme);
            LogCapture quiet;
            if (Data::GetItemOrFolderData(type))
                return true;
        }
        return false;
    };

    for (int level = 1; level <= 10; ++level)
    {
        const std::vector<DictPtr> missions = Data::GetMissions(level);
        EXPECT_EQ(missions.size(), 3u) << "level " << level;
        for (const DictPtr& mission : missions)
        {
            const std::string type = TextAt(mission.get(), "type");
            const auto kind = kMissionKinds.find(type);
            // Fatal because kind->second is read further down, which the end iterator does not
            // allow.
            ASSERT_NE(kind, kMissionKinds.end()) << "level " << level << ": no mission code knows '" << type << "'";
            EXPECT_FALSE(TextAt(mission.get(), "description").empty()) << "level " << level << " " << type;
            for (const std::string& key : kind->second)
            {
                // Checks presence only; the values of the keys with a known meaning are looked at
                // in the checks that follow.
                EXPECT_TRUE(mission->Find(key)) << "level " << level << " " << type << " lacks " << key;
            }
            if (type == "publishThemedMaze" || mission->Contains("theme"))
            {
                EXPECT_TRUE(Data::GetThemeData(TextAt(mission.get(), "theme"))) << "level " << level;
            }
            // An entry may be a single type or a list of types. For a plain text the inner loop
            // goes over the strings of the whole list, which covers that entry along with its
            // neighbours.
            for (const char* key : {"requiredItems", "excludedItems"})
                if (const GSList* items = ListAt(mission.get(), key))
                    for (const GSValue& entry : *items)
                        for (const std::string& item : entry.IsList() ? Strings(entry.AsList().list.get()) : Strings(&*items))
                        {
                            EXPECT_TRUE(isItemType(item)) << "level " << level << " asks for the unknown item " << item;
                        }
            for (const char* key : {"head", "body"})
                for (const std::string& look : Strings(ListAt(mission.get(), key)))
                {
                    EXPECT_TRUE(looks.count(look)) << "level " << level << " dresses in the unknown " << look;
                }
            if (type == "collectCharacters")
            {
                // This kind reads no keys of its own, so what can be checked is that the catalogue
                // offers enough looks to complete it.
                EXPECT_GT(looks.size(), 6u) << "more than six heads and bodies must be on offer";
            }
            if (const GSList* requirements = ListAt(mission.get(), "actions"))
                for (const GSValue& requirement : *requirements)
                {
                    const GSDict* r = requirement.AsDict().dict.get();
                    // A mission waiting for an action that no item reports could not be completed,
                    // so the name must occur among the specials the items' lists contain.
                    EXPECT_TRUE(walk.specials.count(TextAt(r, "action"))) << "level " << level << ": no item reports " << TextAt(r, "action");
                    if (r->Contains("itemType"))
                    {
                        EXPECT_TRUE(isItemType(TextAt(r, "itemType"))) << "level " << level;
                    }
                }
        }
    }
    // Level 11 is the first past the last one with missions and must give an empty result.
    EXPECT_TRUE(Data::GetMissions(11).empty());
}

TEST_F(CorlithCatalogueTest, EverySoundTheCatalogueOrTheCodeNamesIsAClipTheBuilderMakes)
{
    std::set<std::string> named(std::begin(kCodeSounds), std::end(kCodeSounds));
    CollectSounds(GSValue(GSDictRef{m_catalogue, false}), named);
    // The keys of a theme's "sound" table are uses and not the key names CollectSounds looks for,
    // so its values are added here one by one.
    for (const char* theme : kThemes)
        for (const auto& [use, name] : *Data::GetThemeData(theme)->Find("sound")->AsDict().dict)
            named.insert(name.AsString());
    const std::set<std::string> made = MadeClips();
    // Listing one name twice makes the set smaller than the list: three recipes with one repeated
    // give 2 against 3.
    EXPECT_EQ(made.size(), CorlithData::Clips().size()) << "a clip is listed twice";
    for (const std::string& sound : named)
    {
        EXPECT_TRUE(made.count(sound)) << sound << " is played but never made";
    }
}

TEST(CorlithClips, EveryClipIsAudibleBoundedAndTheSameEachRun)
{
    for (const CorlithData::ClipRecipe& clip : CorlithData::Clips())
    {
        const std::vector<float> samples = CorlithData::MakeClip(clip.name);
        ASSERT_FALSE(samples.empty()) << clip.name;
        // At 44100 samples a second this allows 132300 samples, three seconds.
        EXPECT_LE(samples.size(), std::size_t(CorlithData::kClipRate) * 3) << clip.name;
        double energy = 0, peak = 0;
        for (float s : samples)
        {
            // Squares are summed in double, so adding many small values to a large sum loses
            // little precision.
            energy += double(s) * s;
            peak = std::max(peak, double(std::fabs(s)));
        }
        // The root of the mean square, a measure of loudness over the whole clip. A single loud
        // sample in a long silence does not lift it: one peak of 1.0 in 44100 samples gives about
        // 0.0048 and fails.
        EXPECT_GT(std::sqrt(energy / double(samples.size())), 0.005) << clip.name << " is silent";
        EXPECT_LE(peak, 1.0) << clip.name << " clips";
        // Compares every sample exactly, without a tolerance, so a generator that keeps state from
        // one call to the next fails here.
        EXPECT_EQ(samples, CorlithData::MakeClip(clip.name));
        if (clip.kind == CorlithData::ClipKind::Loop)
        {
            // When a loop repeats, the first sample follows directly on the last, so the step
            // between them must stay small. From 0.004 to -0.003 is 0.007 and passes.
            EXPECT_LT(std::fabs(samples.front() - samples.back()), 0.01f) << clip.name << " clicks where it repeats";
        }
    }
    EXPECT_TRUE(CorlithData::MakeClip("noSuchClip").empty());
}

TEST_F(CorlithCatalogueTest, TheTutorialReadsAsAMazeOfKnownTypesWhosePathLeadsFromStartToFinish)
{
    // The tutorial's random prize becomes one the player owns.
    class OwnsAStar : public IMazeHost
    {
        // With one prize owned, the random prize has a single outcome, which makes the count of
        // "star" below predictable.
        std::vector<std::string> UnlockedPrizes() const override { return {"star"}; }
        DictPtr GetPathData() const override { return Data::GetPathData(); }
    } host;
    IMazeHost& previousHost = GetIMazeHost();
    SetIMazeHost(&host);
    DictPtr dict = Data::Parse(CorlithData::TutorialMazeJson());
    ASSERT_TRUE(dict);
    // The items are looked up in the tree of the current maze's theme, so the tutorial's own theme
    // is set before its items are read.
    UseTheme(TextAt(dict.get(), "theme"));
    LogCapture log;
    std::unique_ptr<Corlith::Maze> maze = Corlith::MazeSerialization::Deserialize(*dict, false);
    SetIMazeHost(&previousHost);
    ASSERT_TRUE(maze);
    EXPECT_EQ(Errors(log), std::vector<std::string>{});
    EXPECT_EQ(maze->mazeId, "tutorial");
    EXPECT_EQ(maze->gridWidth, 14);
    ASSERT_EQ(maze->gridHeight, 14);
    std::map<std::string, int> counts;
    // The counts come from the maze as built, in which the random prize already appears as a star.
    // The walk further down reads the dictionary, where it still has its written name.
    for (const Corlith::Item* item : maze->items)
    {
        ++counts[item->type];
        EXPECT_TRUE(item->data && item->stateData) << item->type << " is no type of the catalogue";
    }
    EXPECT_EQ(counts["start"], 1);
    EXPECT_EQ(counts["finish"], 1);
    EXPECT_EQ(counts["star"], 1);
    EXPECT_GE(counts["coin"] + counts["coinPile"], 3);

    // Walk the cells that hold no wall, from the start: the finish and the prize are reachable.
    const GSList& tiles = *dict->Find("tiles")->AsList().list;
    // Reads the tile at index x + y * 14, so (3, 2) is 31, and looks at its first item only. A
    // tile without items gives an empty text. The index is not checked, so callers must stay
    // inside the grid.
    auto typeAt = [&](int x, int y) -> std::string {
        const GSList* items = ListAt(tiles[std::size_t(x + y * 14)].AsDict().dict.get(), "items");
        return items && !items->empty() ? TextAt((*items)[0].AsDict().dict.get(), "type") : std::string();
    };
    // A breadth-first walk: `open` holds the cells still to visit, and `seen` those already
    // queued, so no cell is queued twice and the loop ends.
    std::deque<std::pair<int, int>> open;
    std::set<std::pair<int, int>> seen;
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 14; ++y)
            if (typeAt(x, y) == "start")
            {
                open.emplace_back(x, y);
                seen.insert({x, y});
            }
    std::set<std::string> reached;
    while (!open.empty())
    {
        const auto [x, y] = open.front();
        open.pop_front();
        reached.insert(typeAt(x, y));
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        {
            const int nx = x + dx, ny = y + dy;
            // The order of the conditions matters: the bounds come before typeAt, which indexes
            // the tiles directly, and the insertion comes last, so walls are never entered in
            // `seen`.
            if (nx >= 0 && ny >= 0 && nx < 14 && ny < 14 && typeAt(nx, ny) != "wall" && seen.insert({nx, ny}).second)
                open.emplace_back(nx, ny);
        }
    }
    EXPECT_TRUE(reached.count("finish"));
    // The walk treats everything but a wall as passable, so this shows that no wall cuts the prize
    // off, under the name it has in the text.
    EXPECT_TRUE(reached.count("randomPrize"));

    // Before the first move a sign beside the start's first steps tells the player to swipe.
    const Corlith::Item* sign = nullptr;
    for (const Corlith::Item* item : maze->items)
        if (item->type == "signpost")
            sign = item;
    ASSERT_NE(sign, nullptr);
    ASSERT_TRUE(sign->userTextInputs && !sign->userTextInputs->empty());
    // rfind at position 0 returns 0 only if the text begins with "Swipe"; the word further in does
    // not count.
    EXPECT_EQ((*sign->userTextInputs)[0].rfind("Swipe", 0), 0u) << (*sign->userTextInputs)[0];
    // Larger than any distance in the grid, where opposite corners are 13 + 13 = 26 apart, so a
    // sign that is never found fails the check below.
    int nearest = 99;
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 14; ++y)
            if (typeAt(x, y) == "signpost")
                for (const auto& [sx, sy] : seen)
                    if (typeAt(sx, sy) == "start")
                        nearest = std::min(nearest, std::abs(x - sx) + std::abs(y - sy));
    // Steps along the grid, not in a straight line: a sign one column and one row away from the
    // start counts 2 and passes.
    EXPECT_LE(nearest, 2) << "in view of the start";
}
} // namespace
