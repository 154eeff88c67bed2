/*
 * Checks which rendering interface the player settles on, with a made-up system in place of the
 * real one. A fake probe answers which interfaces are offered and which contexts can be created,
 * and it records each attempt, so the tests verify the order of the fallbacks as well as the
 * result. The fixture puts its own PlayerSettings into the manager context, because the selection
 * reads its limit from there. Two shorter tests cover the default probe and the case of no
 * settings at all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Classes/AppController.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// What the fake system offers and which contexts it can make; records every creation tried.
struct FakeSystem
{
    std::vector<int> offered;
    std::vector<int> creatable;
    std::vector<int> tried;
};
// The probe's lambdas capture nothing, so they reach the current case through this pointer. It
// must be set before a selection runs.
FakeSystem* gSystem = nullptr;

bool Contains(const std::vector<int>& list, int api)
{
    for (int entry : list)
        if (entry == api)
            return true;
    return false;
}

const RenderingAPIProbe kFakeProbe = {
    [](int api) { return Contains(gSystem->offered, api); },
    [](int api, const EGLContextSettings&) {
        // Recorded before the answer is given, so failed attempts show up in the list too.
        gSystem->tried.push_back(api);
        return Contains(gSystem->creatable, api);
    },
};

struct SelectionCase
{
    const char* what;
    int targetGraphics; // the player setting; -1 automatic
    std::vector<int> offered;
    std::vector<int> creatable;
    int selected;
    std::vector<int> tried;
    int limit = 0; // the -renderingAPI switch; 0 not given
};

class RenderingAPISelection : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartPlayerEngineOnce(); }
    void SetUp() override
    {
        // The earlier settings are only set aside; TearDown puts them back before destroying the
        // test's own.
        m_Previous = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
        m_Settings = static_cast<PlayerSettings*>(
            Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Previous);
        Object::DestroyObject(m_Settings);
    }
    Object* m_Previous = nullptr;
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(RenderingAPISelection, FallsThroughMetalToOpenGLES3ThenOpenGLES2WithinTheSetting)
{
    // In the last case the switch of 3 rules out Metal, creating 3 fails and 2 succeeds, so the
    // attempts are 3 and then 2. An interface that isn't offered is never attempted, even if it
    // could be created, and 0 means that none was found.
    const SelectionCase cases[] = {
        {"this system: no Metal, ES 3", -1, {3}, {3}, 3, {3}},
        {"Metal first where it exists", -1, {4, 3, 2}, {4, 3, 2}, 4, {4}},
        {"a failed Metal device falls to ES 3", -1, {4, 3}, {3}, 3, {4, 3}},
        {"no ES 3 context: ES 2", -1, {3, 2}, {2}, 2, {3, 2}},
        {"ES 2 is not tried where no device for it exists", -1, {3}, {2}, 0, {3}},
        {"the setting caps the interface", 2, {4, 3, 2}, {4, 3, 2}, 2, {2}},
        {"a setting of 3 skips Metal", 3, {4, 3, 2}, {4, 3, 2}, 3, {3}},
        {"nothing can be created", -1, {3, 2}, {}, 0, {3, 2}},
        {"the switch caps the interface as the setting does", -1, {4, 3, 2}, {4, 3, 2}, 2, {2}, 2},
        {"the lower of switch and setting holds", 2, {3, 2}, {3, 2}, 2, {2}, 3},
        {"a switch of 3 still falls back to ES 2", -1, {4, 3, 2}, {2}, 2, {3, 2}, 3},
    };
    for (const SelectionCase& c : cases)
    {
        // A new system for each case, so the list of attempts starts empty.
        FakeSystem system{c.offered, c.creatable, {}};
        gSystem = &system;
        m_Settings->targetIOSGraphics = c.targetGraphics;
        EXPECT_EQ(SelectRenderingAPI(EGLContextSettings(), kFakeProbe, c.limit), c.selected) << c.what;
        EXPECT_EQ(system.tried, c.tried) << c.what;
    }
    gSystem = nullptr;
}

// The recording layer is no device that draws: it is offered only when -renderingAPI 4 asks for it.
TEST_F(RenderingAPISelection, MetalIsOfferedOnlyWhenTheSwitchAsksForIt)
{
    EXPECT_FALSE(DefaultRenderingAPIProbe().systemOffers(kRenderingAPIMetal));
    EXPECT_FALSE(DefaultRenderingAPIProbe(kRenderingAPIOpenGLES3).systemOffers(kRenderingAPIMetal));
    EXPECT_TRUE(DefaultRenderingAPIProbe(kRenderingAPIMetal).systemOffers(kRenderingAPIMetal));
    EXPECT_TRUE(DefaultRenderingAPIProbe(kRenderingAPIMetal).systemOffers(kRenderingAPIOpenGLES3));
}

TEST_F(RenderingAPISelection, WithoutPlayerSettingsEveryInterfaceIsAllowed)
{
    // Only the context entry is cleared. The fixture still holds its settings object, and TearDown
    // destroys it as usual.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_TRUE(IsRenderingAPIAllowed(kRenderingAPIMetal));
}
} // namespace
