/*
 * Walks the catalogue's nested dictionaries and lists and gathers the strings that name sprites.
 * Certain keys turn the gathering on for all that lies beneath them, others cut their branch off,
 * and plain names land in the interface atlas or in their theme's atlas. Names with a '[' are set
 * aside in one set shared by the whole walk; they are expanded once the character prefixes are
 * read, and the results go to the single sprites.
 */
#include "Tools/DataBuilder/GameSpriteNames.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Services/SpriteStore.h"

namespace
{
// Keys whose values (however deeply listed) are sprite names.
bool IsSpriteKey(std::string_view key)
{
    // Matched whole and case-sensitively: "shadow" does not cover "shadowSprite", so both stand
    // here.
    static const char* const kKeys[] = {"animations", "frames",     "thumb",      "shadow",       "shadowSprite",
                                        "sprites",    "fragments",  "defaultFragments", "edge",   "floor",
                                        "bottomEdge", "topCorner",  "bottomCorner", "wallEdge",   "wallCorner",
                                        "leftFootsteps", "rightFootsteps", "flyFrames", "deathFrames", "animateOnce"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; });
}

// Keys whose values name no sprite however deep: action lists (animation and item names), sounds, texts.
bool NamesNoSprite(std::string_view key)
{
    // Stronger than the sprite keys: a key found here drops its branch even where naming is
    // already on, so "sound" inside "animations" gives no name.
    static const char* const kKeys[] = {"actions", "carrierActions", "nextActions", "sound", "missions", "stats", "shares"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; });
}

// Recurses with naming inherited: once on, it stays on for the rest of the branch, whatever the
// inner keys are called. In {"animations": {"idle": ["a", "b"]}} the key "idle" is in neither
// list, yet a and b are both taken.
void CollectNames(const GSValue& value, bool naming, std::set<std::string>& names, std::set<std::string>& templates)
{
    // An empty string, or one met with naming off, matches no branch below and is dropped.
    if (value.IsString() && naming && !value.AsString().empty())
        (value.AsString().find('[') != std::string::npos ? templates : names).insert(value.AsString());
    else if (value.IsList())
        for (const GSValue& item : *value.AsList().list)
            CollectNames(item, naming, names, templates);
    else if (value.IsDict())
        for (const auto& [key, item] : *value.AsDict().dict)
            if (!NamesNoSprite(key))
                CollectNames(item, naming || IsSpriteKey(key), names, templates);
}

std::string Text(const GSDict& dict, std::string_view key)
{
    const GSValue* value = dict.Find(key);
    return value != nullptr && value->IsString() ? value->AsString() : std::string();
}

// Every way of filling the placeholders "[1]" (a body prefix), "[2]" (a head prefix) and "[3]" (a skin
// postfix) of a frame name, as the play screens fill them for a look.
void ExpandTemplate(const std::string& frame, const std::vector<std::string>& characters, std::set<std::string>& out)
{
    // Indexed by placeholder number less one. With no characters the first two stay empty, and a
    // frame that holds "[1]" or "[2]" then yields no names.
    std::vector<std::vector<std::string>> options(3);
    for (const std::string& prefix : characters)
    {
        options[0].push_back(prefix + "BodyPart");
        options[1].push_back(prefix + "HeadPart");
    }
    for (int skin = 1; skin <= kGameSkinCount; ++skin)
        options[2].push_back("skin" + std::to_string(skin));
    // Filled one placeholder a pass, body and head being chosen independently: with 2 prefixes and
    // 3 skins, a frame holding all three placeholders goes from 1 name to 2, then 4, then 12.
    std::vector<std::string> names{frame};
    for (int n = 0; n < 3; ++n)
    {
        const std::string placeholder = "[" + std::to_string(n + 1) + "]";
        std::vector<std::string> filled;
        for (const std::string& name : names)
        {
            if (name.find(placeholder) == std::string::npos)
            {
                filled.push_back(name);
                continue;
            }
            for (const std::string& option : options[size_t(n)])
            {
                std::string copy = name;
                // One option fills all the occurrences in a copy, and the search resumes after the
                // inserted text, so an option is not itself searched.
                for (size_t at = copy.find(placeholder); at != std::string::npos; at = copy.find(placeholder, at + option.size()))
                    copy.replace(at, placeholder.size(), option);
                filled.push_back(copy);
            }
        }
        names = std::move(filled);
    }
    out.insert(names.begin(), names.end());
}
} // namespace

GameSpriteNames CollectGameSpriteNames(const GSDict& catalogue)
{
    GameSpriteNames names;
    std::set<std::string> templates;
    // Stays valid while the loop adds themes, as a std::map does not move its elements. Taking it
    // also creates the interface atlas, even for an empty catalogue.
    std::set<std::string>& interface = names.atlases[kInterfaceAtlasName];
    for (const auto& [key, value] : catalogue)
    {
        // A "themes" value that is not a dictionary is walked like the other entries.
        if (key != "themes" || !value.IsDict())
        {
            CollectNames(value, false, interface, templates);
            continue;
        }
        for (const auto& [theme, data] : *value.AsDict().dict)
            CollectNames(data, false, names.atlases[theme], templates);
    }

    for (const char* name : Corlith::kCodeSpriteNames)
        interface.insert(name);

    std::vector<std::string> characters;
    if (const GSValue* series = catalogue.Find("characters"); series != nullptr && series->IsDict())
        for (const auto& [seriesName, members] : *series->AsDict().dict)
            if (members.IsDict())
                for (const auto& [name, character] : *members.AsDict().dict)
                    if (character.IsDict() && !Text(*character.AsDict().dict, "prefix").empty())
                        characters.push_back(Text(*character.AsDict().dict, "prefix"));
    std::set<std::string> heroFrames;
    for (const std::string& frame : templates)
        ExpandTemplate(frame, characters, heroFrames);
    for (const std::string& frame : heroFrames)
        names.singles.insert("Sprites/" + frame);
    // The character screen's thumbnails and every screen's look pictures, a skin each.
    for (const std::string& prefix : characters)
        for (int skin = 1; skin <= kGameSkinCount; ++skin)
            for (const char* part : {"HeadThumb", "BodyThumb", "HeadPartSkin", "BodyPartSkin"})
                names.singles.insert("Sprites/" + prefix + part + std::to_string(skin));
    // The prize screen shares a prize's first idle frame.
    if (const GSValue* items = catalogue.Find("commonItems"); items != nullptr && items->IsDict())
        if (const GSValue* prizes = items->AsDict().dict->Find("prizes"); prizes != nullptr && prizes->IsDict())
            for (const auto& [prize, data] : *prizes->AsDict().dict)
            {
                const GSValue* states = data.IsDict() ? data.AsDict().dict->Find("states") : nullptr;
                if (states == nullptr || !states->IsDict())
                    continue;
                for (const auto& [state, entry] : *states->AsDict().dict)
                {
                    const GSValue* animations = entry.IsDict() ? entry.AsDict().dict->Find("animations") : nullptr;
                    const GSValue* idle = animations != nullptr && animations->IsDict() ? animations->AsDict().dict->Find("idle") : nullptr;
                    // The emptiness test must come before front(), which is undefined on an empty
                    // list.
                    if (idle != nullptr && idle->IsList() && !idle->AsList().list->empty() && idle->AsList().list->front().IsString())
                        names.singles.insert("Sprites/" + idle->AsList().list->front().AsString());
                }
            }
    names.singles.insert("ShareFrame");
    names.singles.insert("ShareBackground");
    return names;
}

