/*
 * Checks the request table of the backend protocol: looking up a type's name must lead back to
 * that type, and answer names and password flags must match the values written here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/Wire/BackendProtocol.h"

namespace
{
namespace BP = Corlith::BackendProtocol;

TEST(BackendProtocol, EveryRequestTypeIsFoundByItsNameAndNoOtherNameIs)
{
    for (std::size_t i = 0; i < BP::kRequestTypeCount; ++i)
    {
        // The cast relies on the enumerators running from 0 to kRequestTypeCount - 1 without gaps.
        const BP::RequestType type = BP::RequestType(i);
        EXPECT_EQ(BP::FindRequestType(BP::NameOf(type)), type) << BP::NameOf(type);
        EXPECT_TRUE(BP::NameOf(type).ends_with(BP::kRequestSuffix));
        EXPECT_TRUE(BP::KindOf(type).answer.ends_with(BP::kResponseSuffix));
    }
    // Near misses: empty, wrong case, a missing suffix, an extra character, and names sorting
    // before or after the rest.
    for (const char* name : {"", ".AccountDetailsRequest", "accountDetailsRequest", "AccountDetails",
                             "AccountDetailsRequestX", "AAA", "ZZZ", "HandshakeReply"})
        EXPECT_FALSE(BP::FindRequestType(name).has_value()) << name;
}

TEST(BackendProtocol, AnswerTypesAndPasswordsComeFromTheTable)
{
    // Answers cannot be derived by swapping the suffix: BuyVirtualGoodsRequest is answered by
    // BuyVirtualGoodResponse.
    EXPECT_EQ(BP::KindOf(BP::RequestType::DeviceAuthenticationRequest).answer, "AuthenticationResponse");
    EXPECT_EQ(BP::KindOf(BP::RequestType::BuyVirtualGoodsRequest).answer, "BuyVirtualGoodResponse");
    EXPECT_EQ(BP::KindOf(BP::RequestType::ListMessageRequest).answer, "ListMessageResponse");
    // Comparing whole sets catches a missing flag as well as an extra one, whatever the table
    // order.
    std::set<std::string> password;
    for (std::size_t i = 0; i < BP::kRequestTypeCount; ++i)
        if (BP::KindOf(BP::RequestType(i)).password)
            password.insert(std::string(BP::NameOf(BP::RequestType(i))));
    EXPECT_EQ(password, (std::set<std::string>{"AuthenticationRequest", "ChangeUserDetailsRequest", "RegistrationRequest"}));
}
} // namespace
