#pragma once

#include <string>
#include <string_view>

namespace ZanthEngine::Analytics
{
// The lower-case hexadecimal MD5 of the bytes, 32 characters: the digest header of an upload, made by
// the client and checked by the server.
std::string Md5Hex(std::string_view bytes);
} // namespace ZanthEngine::Analytics
