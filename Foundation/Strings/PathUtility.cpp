/*
 * Splits, joins and cleans paths by searching for '/' and '.' and copying the wanted part into a
 * new string. The component functions treat a backslash as an ordinary character; StripPathVolume
 * converts it first. NormalizePathName builds on StripPathVolume and then resolves the components
 * with a stack of views into its own copy of the text.
 */
#include "Foundation/Strings/PathUtility.h"

#include "Foundation/Utilities/DynamicArray.h"

namespace
{
EngineString ToEngine(std::string_view text) { return EngineString(text.data(), text.size()); }

// A dot counts only when no '/' follows it, so "a.b/c" has no extension. A dot that starts the
// path counts too: ".profile" has the extension "profile" and nothing before it.
size_t ExtensionDot(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}

// Removes everything before position (all of it when there is no such position).
void EraseBefore(EngineString& path, size_t position)
{
    path.erase(0, position == EngineString::npos ? path.size() : position);
}
}

EngineString AppendPathName(std::string_view a, std::string_view b)
{
    if (a.empty())
        return ToEngine(b);
    if (b.empty())
        return ToEngine(a);
    EngineString result = ToEngine(a);
    bool trailing = a.back() == '/';
    bool leading = b.front() == '/';
    if (trailing && leading)
        b.remove_prefix(1);
    else if (!trailing && !leading)
        result += '/';
    result.append(b.data(), b.size());
    return result;
}

EngineString AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    EngineString result = ToEngine(path);
    if (!extension.empty())
    {
        result += '.';
        result.append(extension.data(), extension.size());
    }
    return result;
}

EngineString GetPathNameExtension(std::string_view path)
{
    size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? EngineString() : ToEngine(path.substr(dot + 1));
}

EngineString DeletePathNameExtension(std::string_view path)
{
    size_t dot = ExtensionDot(path);
    return ToEngine(dot == std::string_view::npos ? path : path.substr(0, dot));
}

EngineString GetLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return ToEngine(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/a" gives an empty string, and "a/b/" gives "a/b" because its last component is empty.
EngineString DeleteLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? EngineString() : ToEngine(path.substr(0, slash));
}

void ConvertSeparatorsToForward(EngineString& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

EngineString StripPathVolume(std::string_view input)
{
    EngineString path = ToEngine(input);
    ConvertSeparatorsToForward(path);
    // The view looks into path's own buffer, so it serves only the prefix tests, which finish
    // before an erase shifts the text.
    std::string_view view(path);
    if (view.starts_with("//?/"))
    {
        // The search starts one character into the first name. "//?/C:/dir" finds the slash after
        // the colon and leaves "/dir"; "//?/UNC/server/share/x" finds the one after server, then
        // moves on to the one after share, and leaves "/x".
        size_t start = view.substr(4, 4) == "UNC/" ? 9 : 5;
        size_t end = path.find('/', start);
        // Without a drive letter the volume is server and share: two components.
        if (path.find(':', 5) == EngineString::npos && end != EngineString::npos)
            end = path.find('/', end + 1);
        EraseBefore(path, end);
    }
    else if (view.starts_with("//./"))
        EraseBefore(path, path.find('/', 5));
    else if (view.starts_with("//"))
    {
        // "//server/share/dir" becomes "/dir"; with no slash after the share the whole text is
        // volume and the result is empty.
        size_t first = path.find('/', 3);
        EraseBefore(path, first == EngineString::npos ? first : path.find('/', first + 1));
    }
    // This runs after all the branches above and cuts at the first colon, so "C:/dir" becomes
    // "/dir" and "C:dir" becomes "dir".
    size_t colon = path.find(':');
    if (colon != EngineString::npos)
        path.erase(0, colon + 1);
    return path;
}

EngineString NormalizePathName(std::string_view input, bool dropLeadingParent)
{
    EngineString path = StripPathVolume(input);
    // One slash goes per pass and the search starts over, so a run such as "///" shrinks to a
    // single '/'.
    for (size_t at = path.find("//"); at != EngineString::npos; at = path.find("//"))
        path.erase(at, 1);

    // Noted before splitting, which discards the outer slashes as empty parts.
    const bool leading = !path.empty() && path.front() == '/';
    const bool trailing = !path.empty() && path.back() == '/';

    // The parts are views into path, so path must stay unchanged until the result has been built.
    DynamicArray<std::string_view> parts;
    std::string_view rest(path);
    while (!rest.empty())
    {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            // A ".." cancels the name before it but not an earlier "..", which has nothing left to
            // cancel. "a/../../b" therefore becomes "../b", or "b" when dropLeadingParent is set.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!dropLeadingParent)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }

    EngineString result;
    if (leading && !dropLeadingParent)
        result += '/';
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            result += '/';
        result.append(parts[i].data(), parts[i].size());
    }
    // Requiring a part keeps "/" from becoming "//", since the leading slash has already been
    // written.
    if (trailing && !parts.empty())
        result += '/';
    return result;
}
