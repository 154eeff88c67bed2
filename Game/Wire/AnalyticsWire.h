#pragma once

#include <string>
#include <string_view>

namespace ZanthEngine::Analytics
{
// The lower-case hexadecimal MD5 of the bytes, 32 characters: the digest header of an upload, made by
// the client and checked by the server.
std::string Md5Hex(std::string_view bytes);

// The key an account signs its uploads with: the lower-case hexadecimal SHA-256 of its session token.
// The server keeps that of a token and nothing more, so it can check a signature, and the token itself
// never travels with an upload.
std::string UploadKey(std::string_view sessionToken);

// Base64 (standard alphabet, padded) of HMAC-SHA256(key, time + "\n" + digest): the signature header
// of an upload, over its time and digest headers.
std::string UploadSignature(std::string_view key, std::string_view time, std::string_view digest);
} // namespace ZanthEngine::Analytics
