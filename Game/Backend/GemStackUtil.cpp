/*
 * Helper functions for signing, encoding and logging text; they change no shared state. MakeHmac
 * hashes with OpenSSL and passes the raw digest through Base64, while DecodeBase64 goes the other
 * way with a lookup table of its own. MaskCredentials copies a text in one pass and asks
 * IsCredentialKey about the quoted strings and query parameter names it meets, so a name added to
 * that list is masked in both forms.
 */
#include "Game/Backend/GemStackUtil.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace GemStackUtil
{
std::string Base64(std::string_view bytes)
{
    // Each started group of three bytes gives four characters, and EVP_EncodeBlock also writes a
    // terminating NUL, hence the extra one. Two bytes need 4 * ((2 + 2) / 3) + 1 = 5; the call
    // returns 4, and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

// Takes four characters at a time: their 6-bit values make 24 bits, which are split into three
// bytes. The buffer is sized for text without padding and cut at the end to what was written. An
// empty text succeeds with no bytes.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    // 0-63 for the alphabet, 64 for padding, 255 for anything else.
    static const auto kValues = [] {
        std::array<uint8_t, 256> table{};
        table.fill(255);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(alphabet[i])] = uint8_t(i);
        table['='] = 64;
        return table;
    }();
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    bytes.resize(text.size() / 4 * 3);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    uint8_t* out = bytes.data();
    for (std::size_t i = 0; i < text.size(); i += 4)
    {
        const uint32_t a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]], d = kValues[in[i + 3]];
        // Padding (64) and foreign characters (255) both have bit 6 set, so one comparison of the
        // OR shows whether all four are alphabet values.
        if ((a | b | c | d) < 64)
        {
            const uint32_t quad = a << 18 | b << 12 | c << 6 | d;
            out[0] = uint8_t(quad >> 16);
            out[1] = uint8_t(quad >> 8);
            out[2] = uint8_t(quad);
            out += 3;
            continue;
        }
        // Padding only in the last quad, in its third and fourth places, and nothing after it.
        const bool last = i + 4 == text.size();
        if (!last || a >= 64 || b >= 64 || c == 255 || d != 64)
            return false;
        // "TWE=" gives 19, 22, 4 and padding: the quad is 0x4D6100, so 0x4D and 0x61 ("Ma") are
        // written and the low byte is left out. With two padding signs only the first byte is
        // written.
        const uint32_t quad = a << 18 | b << 12 | (c == 64 ? 0 : c << 6);
        *out++ = uint8_t(quad >> 16);
        if (c != 64)
            *out++ = uint8_t(quad >> 8);
    }
    bytes.resize(std::size_t(out - bytes.data()));
    return true;
}

std::string MakeHmac(std::string_view strToHmac, std::string_view secret)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // An empty string_view may hold a null pointer; this gives HMAC a valid address instead. The
    // length passed is then 0, so the byte is not read.
    static const unsigned char kEmpty = 0;
    HMAC(EVP_sha256(), secret.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(secret.data()),
         int(secret.size()), strToHmac.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(strToHmac.data()),
         strToHmac.size(), mac, &len);
    // A SHA-256 digest has 32 bytes, so the text has 4 * ((32 + 2) / 3) = 44 characters.
    return Base64(std::string_view(reinterpret_cast<const char*>(mac), len));
}

std::string PercentEncode(std::string_view text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes must be unsigned: a negative char would give a negative index into kHex below. The
    // two UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool IsCredentialKey(std::string_view key)
{
    static constexpr std::string_view kKeys[] = {"authToken", "password", "newPassword", "oldPassword", "accessToken",
                                                 "accessSecret", "hmac", "secret", "apiSecret"};
    // The whole key must match, including its case.
    for (std::string_view k : kKeys)
        if (key == k)
            return true;
    return false;
}

std::string MaskCredentials(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        if (c == '"')
        {
            // A JSON string; when it is a credential key followed by a colon, mask the value.
            std::size_t j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. That step can carry j past the end of a text cut off there, hence the checks
            // of j below.
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            std::size_t end = j < text.size() ? j + 1 : text.size();
            std::string_view key = text.substr(i + 1, (j < text.size() ? j : text.size()) - i - 1);
            out.append(text.substr(i, end - i));
            i = end;
            std::size_t k = i;
            // strchr also finds the NUL that ends its set; the second test keeps a NUL byte from
            // passing as white space.
            while (k < text.size() && std::strchr(" \t\r\n", text[k]) && text[k])
                ++k;
            if (!IsCredentialKey(key) || k >= text.size() || text[k] != ':')
                continue;
            ++k;
            while (k < text.size() && std::strchr(" \t\r\n", text[k]) && text[k])
                ++k;
            out.append(text.substr(i, k - i));
            i = k;
            if (i < text.size() && text[i] == '"')
            {
                std::size_t v = i + 1;
                while (v < text.size() && text[v] != '"')
                    v += text[v] == '\\' ? 2 : 1;
                out += '"';
                out += kMask;
                out += '"';
                i = v < text.size() ? v + 1 : text.size();
            }
            else
            {
                std::size_t v = i;
                // A value without quotes, such as a number or null, ends at a comma, a closing
                // bracket or white space: "hmac":12} becomes "hmac":****}.
                while (v < text.size() && !std::strchr(",}] \t\r\n", text[v]))
                    ++v;
                if (v > i)
                    out += kMask;
                i = v;
            }
            continue;
        }
        if ((c == '?' || c == '&') && i + 1 < text.size())
        {
            // A query parameter name=value.
            std::size_t eq = text.find('=', i + 1);
            std::size_t stop = text.find_first_of("&# \"", i + 1);
            // The "=" must come before the parameter ends. In "?a&hmac=x" the first "=" belongs to
            // hmac, so "?" is copied alone and the match is made at "&".
            if (eq != std::string_view::npos && (stop == std::string_view::npos || eq < stop) &&
                IsCredentialKey(text.substr(i + 1, eq - i - 1)))
            {
                out.append(text.substr(i, eq - i + 1));
                out += kMask;
                // The delimiter is not consumed, so a following "&" starts the next check:
                // "?hmac=x&secret=y" becomes "?hmac=****&secret=****".
                std::size_t v = text.find_first_of("&# \"", eq + 1);
                i = v == std::string_view::npos ? text.size() : v;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
} // namespace GemStackUtil
