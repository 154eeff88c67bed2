#pragma once

#include <string_view>
#include <vector>

// One sample of every kind of pushed message, by type tag: what BackendServer::PushFixture sends.
// `scriptMessage` carries an `extCode`.
namespace Zanth
{
struct PushFixture
{
    std::string_view tag;
    std::string_view json;
};

const std::vector<PushFixture>& PushFixtures();
} // namespace Zanth
