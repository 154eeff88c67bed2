#pragma once

#include <set>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"

// One report of a shader parse: an error or a warning at a line of the shader text.
struct ShaderParseError
{
    EngineString message;
    EngineString detail;     // always empty here
    EngineString source;     // always empty here; takes part in the ordering
    int sourceIndex = -1;    // always -1 here; takes part in the ordering
    int line = 0;            // 0 or -1 when no line applies
    bool warning = false;
    bool persistent = false; // non-persistent reports are dropped at the start of every parse

    // Errors first, then source text, line, source index and message; equal keys are one report.
    bool operator<(const ShaderParseError& other) const;
};

// The ordered, duplicate-free list of errors and warnings of one shader's parse.
class ShaderParseErrors
{
public:
    typedef std::set<ShaderParseError, std::less<ShaderParseError>, StlAllocator<ShaderParseError, kMemShader>> Container;
    typedef Container::const_iterator const_iterator;

    // Inserts a report with empty detail and source texts; a report equal in every key is not added twice.
    void AddError(const char* message, int line, bool warning, bool persistent = false);
    // Erases every report whose persistent flag is clear.
    void RemoveNonPersistent();
    // True when at least one report is an error.
    bool HasErrors() const;
    // Erases every report.
    void Clear() { m_Errors.clear(); }

    size_t size() const { return m_Errors.size(); }
    bool empty() const { return m_Errors.empty(); }
    const_iterator begin() const { return m_Errors.begin(); }
    const_iterator end() const { return m_Errors.end(); }

private:
    Container m_Errors;
};
