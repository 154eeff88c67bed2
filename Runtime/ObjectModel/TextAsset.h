#pragma once

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/NamedObject.h"

// A block of text or bytes from the game's data; also the base of script assets and shaders.
class TextAsset : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TextAsset(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TextAsset() override = default;

    // Stores the text; always true.
    virtual bool SetScriptText(const EngineString& text, int extra);
    virtual bool SetScriptText(const EngineString& text) { return SetScriptText(text, 0); }
    // The managed class a script asset names; "" for a plain text asset.
    virtual const char* GetScriptClassName() const;

    void SetText(const EngineString& text) { m_Script = text; }
    // The bytes (they may hold zeros).
    const EngineString& GetScript() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& path) { m_PathName = path; }

protected:
    EngineString m_Script;
    EngineString m_PathName;
};
