/*
 * Follows one asset's name from empty to a common text, to a text of its own and back, and uses
 * IsShared after each step to tell which kind of storage holds it.
 */
#include <gtest/gtest.h>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"

namespace
{
// A concrete named asset for tests (NamedObject itself is abstract).
class TestAsset : public NamedObject
{
public:
    explicit TestAsset(MemoryLabel label) : NamedObject(label) {}
};
} // namespace

TEST(NamedObject, NameStartsEmptySharesCommonTextsAndReallocatesOnlyOnChange)
{
    EXPECT_TRUE(Object::FindClassRecord(CLASS_NamedObject)->isAbstract);
    EXPECT_EQ(Object::Produce(CLASS_NamedObject, 0, kMemBaseObject, kCreateObjectDefault), nullptr);

    TestAsset asset(kMemTexture);
    EXPECT_STREQ(asset.GetName(), "");
    EXPECT_TRUE(asset.GetNameString().IsShared());

    asset.SetName("TextMesh");
    EXPECT_STREQ(asset.GetName(), "TextMesh");
    EXPECT_TRUE(asset.GetNameString().IsShared());

    asset.SetName("Brick");
    EXPECT_STREQ(asset.GetName(), "Brick");
    EXPECT_FALSE(asset.GetNameString().IsShared());
    // The word stands for the string's current storage, so an unchanged word after setting the
    // same text again shows that nothing was reallocated.
    uintptr_t word = asset.GetNameString().GetWord();
    asset.SetName("Brick");
    EXPECT_EQ(asset.GetNameString().GetWord(), word);

    asset.SetName("");
    EXPECT_TRUE(asset.GetNameString().IsShared());
}
