#include "Game/Corlith/Maze/MazeWorld.h"

#include <cstdio>
#include <random>

#include "Foundation/Utilities/DoorSlot.h"
#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
// Frame callbacks must be set after this call, since it drops the earlier ones. Going back to
// frame 0 here runs no callback.
void MazeObject::SetAnimation(const std::vector<std::string>& newFrames, bool startAtRandomFrame)
{
    frames = newFrames;
    randomStart = startAtRandomFrame;
    frameCallbacks.clear();
    currentIndex = 0;
}

void MazeObject::SetCallbackForFrame(std::function<void()> callback, int32_t frame)
{
    frameCallbacks.emplace_back(frame, std::move(callback));
}

void MazeObject::AdvanceFrame()
{
    // Without frames the modulo would divide by zero. With 4 frames, index 3 wraps to 0; with one
    // frame the index stays 0, so `ShowFrame` returns early and no callback runs.
    if (!frames.empty())
        ShowFrame((currentIndex + 1) % int32_t(frames.size()));
}

void MazeObject::ShowFrame(int32_t index)
{
    if (index == currentIndex)
        return;
    // Stored before the callbacks run, so one that asks for this same frame again returns at once
    // instead of recursing.
    currentIndex = index;
    // A callback may replace the animation (and so the callbacks): run from a copy.
    auto callbacks = frameCallbacks;
    for (auto& [frame, callback] : callbacks)
        if (frame == index && callback)
            callback();
}

MazeObjectPtr IMazeView::NewObject(MazeObject*) { return std::make_unique<MazeObject>(); }

MazeObjectPtr IMazeView::NewTextLabel(const std::string& text)
{
    auto label = std::make_unique<MazeObject>();
    label->SetText(text);
    label->SetPosition(Vector3f(0, 0, -1));
    return label;
}

MazeObjectPtr IMazeView::NewDoodleSprite(DoodleTexture&) { return std::make_unique<MazeObject>(); }

bool IMazeView::DecodeImage(const std::vector<uint8_t>&, DoodleTexture&)
{
    ZANTH_LOG_ERROR("No image decoder runs in this scene: a drawing cannot be read.");
    return false;
}

namespace
{
std::mt19937& DefaultGenerator()
{
    // The fixed seed gives the same sequence on each run; both `RandomRange` overloads draw from
    // it, so a call to one shifts the other's results.
    static std::mt19937 generator{5489u};
    return generator;
}
} // namespace

int32_t IMazeHost::RandomRange(int32_t min, int32_t max)
{
    if (max <= min)
        return min;
    // The span is taken in 64 bits because `max - min` can exceed an int32. For -2 to 3 the span
    // is 5, so a draw of 7 leaves 2 and returns 0.
    return min + int32_t(DefaultGenerator()() % uint32_t(int64_t(max) - min));
}

float IMazeHost::RandomRange(float min, float max)
{
    // Dropping 8 bits leaves 24, which a float holds exactly. A draw of 0x80000000 becomes 2^23,
    // half of 2^24, so the range 2 to 6 gives 4.
    return min + (max - min) * float(DefaultGenerator()() >> 8) / float(1u << 24);
}

std::string IMazeHost::NewGuid()
{
    static std::mt19937_64 generator{std::random_device{}()};
    const uint64_t a = generator(), b = generator();
    char text[40];
    // The masks set the version 4 and variant bits: the third group starts with 4, the fourth with
    // 8, 9, a or b.
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32), unsigned((a >> 16) & 0xFFFF),
                  unsigned((a & 0x0FFF) | 0x4000), unsigned(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

namespace
{
DoorSlot<IMazeView> s_view;
DoorSlot<IMazeHost> s_host;
DoorSlot<IActionResolver, ActionResolverDoor> s_resolver;
} // namespace

IMazeView& GetIMazeView() { return s_view.Get(); }
void SetIMazeView(IMazeView* view) { s_view.Set(view); }
IMazeHost& GetIMazeHost() { return s_host.Get(); }
void SetIMazeHost(IMazeHost* host) { s_host.Set(host); }
IActionResolver& GetIActionResolver() { return s_resolver.Get(); }
void SetIActionResolver(IActionResolver* resolver) { s_resolver.Set(resolver); }

bool Alive(const Item* item) { return item != nullptr && !item->destroyed; }

void StandInActionResolver::DoActions(Item& item, const std::string& actionsType, Item* otherItem)
{
    // Logged before the lookup, so a trigger without a list still leaves a call.
    calls.push_back({"trigger", item.itemId, actionsType, otherItem ? otherItem->itemId : 0, otherItem != nullptr});
    DictPtr lists = item.GetActions();
    const GSValue* list = lists ? lists->Find(actionsType) : nullptr;
    if (list != nullptr && list->IsList())
        Run(item, *list->AsList().list, otherItem);
}

void StandInActionResolver::DoActions(Item& item, const GSList& actions, Item* otherItem)
{
    calls.push_back({"list", item.itemId, {}, otherItem ? otherItem->itemId : 0, otherItem != nullptr});
    Run(item, actions, otherItem);
}

void StandInActionResolver::Uncollide(Item& item, Item& otherItem)
{
    calls.push_back({"uncollide", item.itemId, {}, otherItem.itemId, true});
}

void StandInActionResolver::Unneighbour(Item& item, Item& otherItem)
{
    calls.push_back({"unneighbour", item.itemId, {}, otherItem.itemId, true});
}

void StandInActionResolver::Run(Item& item, const GSList& actions, Item* otherItem)
{
    // A snapshot: the actions may change the item's lists.
    const GSList snapshot = actions;
    for (const GSValue& entry : snapshot)
    {
        // Checked again for each entry, because an earlier action may have destroyed the item.
        if (!entry.IsDict() || entry.AsDict().dict->empty() || !Alive(&item))
            continue;
        const GSDict& action = *entry.AsDict().dict;
        const std::string& key = action.begin()->first;
        if (key == "forceWalkRight")
            item.ForceWalkRight(0);
        else if (key == "forceWalkLeft")
            item.ForceWalkLeft(0);
        else if (key == "forceWalkUp")
            item.ForceWalkUp(0);
        else if (key == "forceWalkDown")
            item.ForceWalkDown(0);
        else
            continue;
        // Reached only by actions that ran; unknown keys skip it and are not recorded.
        RecordAction(action, &item, otherItem);
    }
}
} // namespace Corlith
