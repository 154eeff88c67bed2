/*
 * Splits a form upload into its parts by searching for the boundary text. BoundaryOf takes the
 * boundary from the content type, and Parse then walks the body from delimiter to delimiter,
 * reading each part's headers and copying its data. A break in the framing discards the parts
 * already read, so a caller gets the whole list or nothing.
 */
#include "Tools/BackendServer/Multipart.h"

#include <algorithm>
#include <cctype>

namespace Zanth::Multipart
{
namespace
{
// The unsigned char matters: std::tolower is undefined for the negative values a plain char may
// hold.
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The result is a view into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The value of parameter `name` in a header value such as `form-data; name="a"; filename="b"`.
std::string Parameter(std::string_view header, std::string_view name)
{
    std::size_t pos = 0;
    while (pos < header.size())
    {
        std::size_t semicolon = header.find(';', pos);
        // A quoted value may hold a semicolon.
        std::size_t quote = header.find('"', pos);
        // npos is the largest value, so this also holds when a quote is found and no semicolon is.
        // In `name="a;b"; filename="c"` the first semicolon is at 7, but the quote opens at 5 and
        // closes at 9, so the item ends at 10.
        if (quote != std::string_view::npos && quote < semicolon)
        {
            const std::size_t close = header.find('"', quote + 1);
            semicolon = close == std::string_view::npos ? std::string_view::npos : header.find(';', close);
        }
        const std::string_view item = Trim(header.substr(pos, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - pos));
        const std::size_t equals = item.find('=');
        // Only the header's side is lowered, so callers must pass name in lower case. A piece
        // without an equals sign, such as `form-data`, is passed over.
        if (equals != std::string_view::npos && Lower(Trim(item.substr(0, equals))) == name)
        {
            std::string_view value = Trim(item.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
        if (semicolon == std::string_view::npos)
            break;
        pos = semicolon + 1;
    }
    return {};
}
} // namespace

std::string BoundaryOf(std::string_view contentType)
{
    const std::size_t semicolon = contentType.find(';');
    // Without a semicolon there is no boundary parameter, and the npos + 1 below would wrap to 0
    // and read the type itself as parameters.
    if (Lower(Trim(contentType.substr(0, semicolon))) != "multipart/form-data" || semicolon == std::string_view::npos)
        return {};
    std::string boundary = Parameter(contentType.substr(semicolon + 1), "boundary");
    // The MIME standard allows a boundary at most 70 characters.
    if (boundary.size() > 70)
        return {};
    return boundary;
}

std::optional<std::vector<Part>> Parse(std::string_view body, std::string_view boundary)
{
    if (boundary.empty())
        return std::nullopt;
    const std::string delimiter = "--" + std::string(boundary);
    // Anything before the first delimiter is skipped.
    std::size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos)
        return std::nullopt;
    std::vector<Part> parts;
    for (;;)
    {
        // At the top of each round pos stands on the first dash of a delimiter. A body that closes
        // at once gives an empty list, which is not the same as an absent one.
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--")
            return parts; // closing delimiter
        // The line must end right after the boundary, so a longer boundary that merely starts with
        // this one is refused.
        if (body.substr(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string_view::npos)
            return std::nullopt;
        // The closing delimiter is tested earlier in the round, so exactly 64 parts pass and the
        // start of a 65th refuses the body.
        if (parts.size() == MaxParts)
            return std::nullopt;
        Part part;
        std::string_view headers = body.substr(pos, headersEnd - pos);
        bool haveDisposition = false;
        while (!headers.empty())
        {
            const std::size_t lineEnd = headers.find("\r\n");
            const std::string_view line = headers.substr(0, lineEnd);
            // The last header line has no line break of its own, because headersEnd stops before
            // it; npos then marks the end.
            headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                return std::nullopt;
            const std::string field = Lower(Trim(line.substr(0, colon)));
            const std::string_view value = Trim(line.substr(colon + 1));
            if (field == "content-disposition")
            {
                if (Lower(Trim(value.substr(0, value.find(';')))) != "form-data")
                    return std::nullopt;
                haveDisposition = true;
                part.name = Parameter(value, "name");
                part.fileName = Parameter(value, "filename");
            }
            else if (field == "content-type")
                part.contentType = std::string(value);
        }
        if (!haveDisposition)
            return std::nullopt;
        const std::size_t dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter and not to the data. The
        // boundary text inside the data does not end the part unless a line break and two dashes
        // come before it.
        const std::size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string_view::npos)
            return std::nullopt;
        part.data = std::string(body.substr(dataStart, next - dataStart));
        parts.push_back(std::move(part));
        // Steps over that line break only, so pos is on the delimiter again as the next round
        // expects.
        pos = next + 2;
    }
}
} // namespace Zanth::Multipart
