/*
 * Generates a type tree from nested probe types and checks how byte sizes and alignment flags
 * travel from children to their fathers.
 */
#include <gtest/gtest.h>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace
{
struct Fixed
{
    static const char* GetTypeString() { return "Fixed"; }
    int32_t a = 0;
    Vector3f b{0, 0, 0};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        TRANSFER(b);
    }
};
struct Outer
{
    static const char* GetTypeString() { return "Outer"; }
    Fixed fixed;
    EngineString text;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(fixed);
        TRANSFER(text);
    }
};
} // namespace

TEST(TypeTreeGenerateTransfer, SizesSumUntilOneChildVaries)
{
    Outer outer;
    TypeTree root;
    TypeTreeGenerateTransfer transfer(root, 0, &outer, int(sizeof(outer)));
    transfer.Transfer(outer, "Base");
    // 4 bytes for the int plus 3 * 4 for the vector.
    EXPECT_EQ(FindTypeTreeByPath(root, "fixed")->m_ByteSize, 16);
    // The string's length varies, and one such child makes the whole father's size unknown.
    EXPECT_EQ(root.m_ByteSize, -1);
    // The flag comes from the text field alone, as the fixed branch stays at 0.
    EXPECT_EQ(root.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(FindTypeTreeByPath(root, "fixed")->m_MetaFlag, 0u);
}
