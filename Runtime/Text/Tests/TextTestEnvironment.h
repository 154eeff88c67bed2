#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Text/SystemFontTable.h"

class Font;
class TimeManager;

// Starts the modules the text module needs, the text module last.
void StartTextTests();
// Where Debian's DejaVu fonts lie (the "fonts-dejavu-core" package).
std::string DejaVuFontPath(const char* fileName);
// A file's bytes, empty when it cannot be read.
std::vector<char> ReadFontFileBytes(const std::string& path);

// A platform whose only font folder is a fresh folder holding copies of the named DejaVu files, with
// "DejaVu Sans" as its extra fallback family and no described files.
class FixtureFontPlatform : public IFontPlatform
{
public:
    explicit FixtureFontPlatform(const std::vector<const char*>& files);
    std::vector<std::string> GetFontFolders() override { return {m_Folder.Path()}; }
    std::vector<std::string> GetExtraFallbackNames() override { return {"DejaVu Sans"}; }

private:
    TemporaryFolder m_Folder;
};

class TextTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A static font of the printable ASCII codes from offset 32: every glyph 10 wide with a 10 x 20 quad,
    // the space 16 wide, lines 20 apart at size 20.
    Font& MakeStaticFont();
    // A dynamic font holding the bytes of the DejaVu file, with its own alpha texture, woken.
    Font& MakeDynamicFont(const char* fileName, int fontSize = 16, const std::vector<std::string>& names = {});
    // A dynamic font without bytes, looking its faces up by the names.
    Font& MakeNamedFont(const std::vector<std::string>& names, int fontSize = 16);
    // A time manager in the manager context, so glyphs and layouts see frames go by.
    TimeManager& UseTimeManager();
    void NextFrame();

    std::vector<int> m_Made;
    FixtureFontPlatform* m_Platform = nullptr;
    TimeManager* m_Time = nullptr;
};
