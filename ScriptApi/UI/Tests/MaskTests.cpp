/*
 * Checks the stencil depth that nested masks give to the graphics below them, and how a mask
 * filters points. The fixture puts a canvas at the centre of a 256 by 128 window and builds
 * centred elements below it, so screen positions can be worked out from the element sizes alone.
 * Depth is first asked for directly and then through the material getter, which stores it on the
 * graphic.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/ScreenManager.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Vector2;

struct MaskFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;
    ZanthEngine::GameObject* root = nullptr;

    void SetUp() override
    {
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 128));
        root = ZanthEngine::GameObject::New("canvas");
        made.push_back(root->GetInstanceID());
        root->AddComponent<ZanthEngine::RectTransform>();
        root->AddComponent<ZanthEngine::Canvas>();
        // Half of 256 by 128, so an element centred below the canvas has its middle at screen
        // point (128, 64).
        root->get_transform()->set_position(ZanthEngine::Vector3(128, 64, 0));
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // A w x h maskable element centred in its parent, with a mask when asked.
    UITests::PlainMaskable* Element(const char* name, ZanthEngine::GameObject* parent, float w, float h, bool mask)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        auto* rect = gameObject->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(parent->get_transform(), false);
        // Both anchors at the middle make the size delta the element's full size, whatever the
        // parent's size is.
        rect->set_anchorMin(Vector2(0.5f, 0.5f));
        rect->set_anchorMax(Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(Vector2(w, h));
        gameObject->AddComponent<ZanthEngine::CanvasRenderer>();
        auto* graphic = gameObject->AddComponent<UITests::PlainMaskable>();
        // The mask goes on after the graphic it shares the object with.
        if (mask)
            gameObject->AddComponent<UI::Mask>();
        return graphic;
    }
};

// A graphic's depth is the number of enabled masks above it, which excludes a mask on its own
// object.
TEST_F(MaskFixture, NestedMasksGiveDepthsAndDisabledMasksStillIncludeDescendants)
{
    UITests::PlainMaskable* outer = Element("outer", root, 100, 100, true);
    UITests::PlainMaskable* inner = Element("inner", outer->get_gameObject(), 80, 80, true);
    UITests::PlainMaskable* leaf = Element("leaf", inner->get_gameObject(), 10, 10, false);
    UITests::PlainMaskable* loose = Element("loose", root, 10, 10, false);
    EXPECT_EQ(outer->GetStencilForGraphic(), 0); // its own mask does not count
    EXPECT_EQ(inner->GetStencilForGraphic(), 1);
    EXPECT_EQ(leaf->GetStencilForGraphic(), 2); // stencil id (1 << 2) - 1 = 3
    EXPECT_EQ(loose->GetStencilForGraphic(), 0);

    // With inner's mask off, outer's is the one left above leaf, so the depth drops from 2 to 1.
    inner->get_gameObject()->GetComponent<UI::Mask>()->set_enabled(false);
    EXPECT_EQ(leaf->GetStencilForGraphic(), 1);
    // Called for its side effect: it works out the stencil value and clears the recalculate flag,
    // which the last check needs to see set again.
    leaf->get_material();
    EXPECT_FALSE(leaf->m_ShouldRecalculate);
    EXPECT_EQ(leaf->m_StencilValue, 1);
    EXPECT_TRUE(leaf->m_IncludeForMasking);
    loose->get_material();
    EXPECT_FALSE(loose->m_IncludeForMasking);

    // The disabled mask re-flagged what is below it.
    inner->get_gameObject()->GetComponent<UI::Mask>()->set_enabled(true);
    EXPECT_TRUE(leaf->m_ShouldRecalculate);
}

TEST_F(MaskFixture, RemovingAMaterialNeverAddedDoesNothingAndAMaskRefusesPointsOutside)
{
    UI::StencilMaterial::Remove(nullptr);
    EXPECT_EQ(UI::StencilMaterial::EntryCount(), 0);
    // Without a base material there is nothing to make a stencil variant of, so null comes back.
    EXPECT_EQ(UI::StencilMaterial::Add(nullptr, 1), nullptr);

    // The 40 by 40 mask covers x from 108 to 148 on the screen, while far, 200 wide, covers 28 to
    // 228. The point at x 200 is therefore inside far but outside the mask.
    UITests::PlainMaskable* mask = Element("mask", root, 40, 40, true);
    UITests::PlainMaskable* far = Element("far", mask->get_gameObject(), 200, 100, false);
    (void)far;
    UI::Mask* component = mask->get_gameObject()->GetComponent<UI::Mask>();
    EXPECT_TRUE(component->MaskEnabled());
    EXPECT_TRUE(component->IsRaycastLocationValid(Vector2(128, 64), nullptr));
    EXPECT_FALSE(component->IsRaycastLocationValid(Vector2(200, 64), nullptr));
    // The child is bigger than the mask, but the mask's filter is on its way up.
    EXPECT_TRUE(far->Raycast(Vector2(128, 64), nullptr));
    EXPECT_FALSE(far->Raycast(Vector2(200, 64), nullptr));
}
} // namespace
