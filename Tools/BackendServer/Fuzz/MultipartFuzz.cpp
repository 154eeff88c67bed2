// Upload bodies of the backend server's file endpoint. The first line of the input is the content type.
#include "Tools/BackendServer/Multipart.h"

#include <cstdint>
#include <string_view>

int FuzzBackendMultipart(const std::uint8_t* data, std::size_t size)
{
    using namespace Zanth;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view contentType = input.substr(0, newline);
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    Multipart::Parse(body, Multipart::BoundaryOf(contentType));
    return 0;
}

#ifdef ZANTH_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzBackendMultipart(data, size);
}
#endif
