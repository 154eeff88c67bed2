#pragma once

#include "Foundation/Strings/EngineString.h"

// A text asset holding program text ("CGProgram", class 109, base text asset 49). It serializes nothing
// beyond the text asset's fields; its registration joins the class registry with the object model.
class CGProgram
{
public:
    static constexpr int kClassID = 109;
    static constexpr int kBaseClassID = 49;
    // The registered class name.
    static const char* GetClassName() { return "CGProgram"; }

    CGProgram() = default;
    virtual ~CGProgram() = default;

    // The class id of this object.
    virtual int GetClassID() const { return kClassID; }
    // The text-asset name accessor: the program's name, empty at construction.
    virtual const EngineString& GetScriptClassName() const { return m_ProgramName; }

    // The program text held by the asset.
    const EngineString& GetScript() const { return m_Script; }
    // Replaces the program text.
    void SetScript(const char* text) { m_Script = text ? text : ""; }

private:
    EngineString m_Script;
    EngineString m_CachedText; // kept empty
    EngineString m_ProgramName;
};
