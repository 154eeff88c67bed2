/*
 * Takes each kit through a failed login and a scripted successful one, with listeners that note
 * what they hear as strings. The kits are shared by the whole process, so each test resets its kit
 * before and after. The listeners are locals whose bare pointers the kit holds, so they are
 * removed before they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/SocialKit/SocialKit.h"

namespace
{
// Keeps the error text after "failed ", so a test can tell the event from its wording.
struct HeardFacebook : SocialKit::IFacebookListener
{
    std::vector<std::string> heard;
    void SessionOpened() override { heard.emplace_back("opened"); }
    void LoginFailed(const std::string& error) override { heard.push_back("failed " + error); }
};

struct HeardTwitter : SocialKit::ITwitterListener
{
    std::vector<std::string> heard;
    void LoginSucceeded(const std::string&) override { heard.emplace_back("succeeded"); }
    void LoginFailed(const std::string&) override { heard.emplace_back("failed"); }
};

TEST(SocialKits, WithoutAServiceLoginsFailWhenTheFrameDeliversAndNoSessionExists)
{
    SocialKit::Facebook& facebook = SocialKit::Facebook::Get();
    facebook.Reset();
    HeardFacebook listener;
    facebook.AddListener(&listener);
    facebook.Init();
    facebook.Login();
    EXPECT_TRUE(listener.heard.empty()) << "events wait for the frame";
    facebook.DeliverEvents();
    ASSERT_EQ(listener.heard.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the error's wording free.
    EXPECT_EQ(listener.heard[0].rfind("failed ", 0), 0u);
    EXPECT_TRUE(facebook.GetAccessToken().empty());
    EXPECT_FALSE(facebook.IsSessionValid());
    facebook.ShowPostComposer("hello", "shot.png", "http://x");
    // The failed login is still recorded, while adding a listener and delivering events leave no
    // entry.
    EXPECT_EQ(facebook.Calls(), (std::vector<std::string>{"init", "login", "post hello|shot.png|http://x"}));

    // Scripted: a login opens a session with the token; a listener gone hears nothing more.
    facebook.Script(SocialKit::LoginOutcome::kSucceeds, "TOKEN");
    facebook.Login();
    // Removed after the event was queued but before delivery: the count stays at 1, yet the token
    // is there because Login set it at once.
    facebook.RemoveListener(&listener);
    facebook.DeliverEvents();
    EXPECT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(facebook.GetAccessToken(), "TOKEN");
    EXPECT_TRUE(facebook.IsSessionValid());
    facebook.Logout();
    EXPECT_TRUE(facebook.GetAccessToken().empty());
    facebook.Reset();
}

TEST(SocialKits, TwitterKeepsItsTokenResponseOnlyWhileSignedIn)
{
    SocialKit::Twitter& twitter = SocialKit::Twitter::Get();
    twitter.Reset();
    HeardTwitter listener;
    twitter.AddListener(&listener);
    twitter.Script(SocialKit::LoginOutcome::kSucceeds, "oauth_token=abc&oauth_token_secret=def");
    // Success is scripted, but Init has not been called yet, so this login fails.
    twitter.ShowLoginDialog();
    twitter.DeliverEvents();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"failed"}) << "not initialised";
    twitter.Init("key", "secret");
    // The earlier script still stands, as Init does not touch it.
    twitter.ShowLoginDialog();
    twitter.DeliverEvents();
    EXPECT_EQ(listener.heard.back(), "succeeded");
    EXPECT_TRUE(twitter.IsLoggedIn());
    EXPECT_EQ(twitter.GetTokenResponse(), "oauth_token=abc&oauth_token_secret=def");
    // The scripted token response contains "secret" too, so recording it in a call would also fail
    // here.
    for (const std::string& call : twitter.Calls())
        EXPECT_EQ(call.find("secret"), std::string::npos) << "the consumer pair is never recorded";
    twitter.Logout();
    EXPECT_FALSE(twitter.IsLoggedIn());
    EXPECT_TRUE(twitter.GetTokenResponse().empty());
    twitter.RemoveListener(&listener);
    twitter.Reset();
}
} // namespace
