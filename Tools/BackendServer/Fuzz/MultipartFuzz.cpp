// Upload bodies of the backend server's file endpoint. The first line of the input is the content type.
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Tools/BackendServer/Multipart.h"

// Each input is cut at its first newline into a content type and a body, the boundary comes from
// the one and the other is parsed with it; the result is dropped, so an input fails only by
// crashing or hanging.
void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("two-parts", "multipart/form-data; boundary=B\n--B\r\nContent-Disposition: form-data; name=\"file\"; "
                           "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\nabc\r\n--B\r\n"
                           "Content-Disposition: form-data; name=\"x\"\r\n\r\n1\r\n--B--\r\n");
    seeds.Add("cut", "multipart/form-data; boundary=\"q;q\"\n--q;q\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    using namespace Zanth;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view contentType = input.substr(0, newline);
    // Without a newline, newline + 1 would wrap to 0 and the body would be the whole input again.
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    Multipart::Parse(body, Multipart::BoundaryOf(contentType));
    return 0;
}
