#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a multipart/form-data body (RFC 7578) as the upload endpoint receives it.
namespace Zanth::Multipart
{
struct Part
{
    std::string name;
    std::string fileName;     // empty for a plain field
    std::string contentType;  // empty when the part names none
    std::string data;
};

// The boundary parameter of a multipart/form-data content type; empty when it is not one.
std::string BoundaryOf(std::string_view contentType);
// The parts of the body, in order; absent when the body does not follow the boundary's framing or
// holds more than MaxParts parts.
std::optional<std::vector<Part>> Parse(std::string_view body, std::string_view boundary);

inline constexpr std::size_t MaxParts = 64;
} // namespace Zanth::Multipart
