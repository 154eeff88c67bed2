/*
 * Keeps the reports of a shader parse in a set whose ordering decides both position and identity:
 * reports that compare equal count as one, and errors sort ahead of warnings, so HasErrors need
 * look at a single element.
 */
#include "Runtime/Shaders/ShaderParseErrors.h"

#include <cstring>

namespace
{
// Byte-wise over the common prefix; a prefix sorts before the longer text.
int CompareTexts(const EngineString& a, const EngineString& b)
{
    size_t common = a.size() < b.size() ? a.size() : b.size();
    int c = common ? std::memcmp(a.data(), b.data(), common) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
}

// Detail and persistent are not compared, so when two reports differ in these alone the first one
// inserted stays and keeps its own persistent flag.
bool ShaderParseError::operator<(const ShaderParseError& other) const
{
    if (warning != other.warning)
        return warning < other.warning;
    if (int c = CompareTexts(source, other.source))
        return c < 0;
    if (line != other.line)
        return line < other.line;
    if (sourceIndex != other.sourceIndex)
        return sourceIndex < other.sourceIndex;
    return CompareTexts(message, other.message) < 0;
}

void ShaderParseErrors::AddError(const char* message, int line, bool warning, bool persistent)
{
    ShaderParseError error;
    error.message = message ? message : "";
    error.line = line;
    error.warning = warning;
    error.persistent = persistent;
    m_Errors.insert(error);
}

void ShaderParseErrors::RemoveNonPersistent()
{
    for (Container::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase returns the following element, so the iterator is advanced by hand only when a
        // report is kept.
        if (!it->persistent)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

bool ShaderParseErrors::HasErrors() const
{
    // Errors sort first, so the first report decides.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
