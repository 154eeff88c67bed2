/*
 * Starts the engine for the kit's test programs and builds a font whose metrics and atlas
 * positions follow from simple arithmetic. StartGlyphKitEngineOnce brings up memory, the script
 * runtime, the modules and the manager context, in that order. MakeGridFont creates a detached
 * font and passes it to FillGridFont, which writes the tables and then has the font read them. The
 * engine must be running before a font is made, since the font and its tables are managed objects.
 */
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"

#include <algorithm>
#include <string>

#include "Game/GlyphKit/GlyphKitModule.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/UIModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/UI/ScriptUIModule.h"
#include "ScriptApi/UICollections/UICollectionsModule.h"

namespace GlyphKit
{
namespace Testing
{
bool StartGlyphKitEngineOnce()
{
    // The static's initializer runs on the first call only. A failed start is remembered too:
    // later calls return false without another try.
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"glyphkit", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        // With the canvases and the scripts' UI, whose graphics the canvas text derives from.
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule,      &kScriptingModule, &kPlayerModule,
            &kTexturesModule,   &kMeshesModule,           &kInputModule,     &kIMGUIModule,
            &kUIModule,         &kScriptBehavioursModule, &kScriptApiModule, &kEventSystemsModule,
            &kUICollectionsModule, &kScriptUIModule,    &kGlyphKitModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        return true;
    }();
    return started;
}

GlyphTextFont* MakeGridFont()
{
    GlyphTextFont* font = GlyphTextFont::NewDetached();
    // These are 26 + 26 + 10 + 2 = 64 characters, which fill the 8 x 8 grid exactly.
    FillGridFont(font, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .");
    return font;
}

void FillGridFont(GlyphTextFont* font, const std::string& codes)
{
    FaceInfo* face = FaceInfo::New();
    face->PointSize = 12;
    face->Padding = 2;
    face->LineHeight = 14;
    face->Ascender = 11;
    // Ascender 11 less descender -3 gives the line height of 14.
    face->Descender = -3;
    face->SubSize = 0.5f;
    face->Underline = -1;
    face->AtlasWidth = 128;
    // Adding 7 rounds the row count up: 64 characters need 8 rows and 128 texels, 65 need 9 rows
    // and 144.
    face->AtlasHeight = float(std::max<size_t>(128, (codes.size() + 7) / 8 * 16));
    face->CharacterCount = int32_t(codes.size());
    font->AddFaceInfo(face);
    System::Array* glyphs = Script::NewArray<GlyphInfo*>(face->CharacterCount);
    for (int32_t i = 0; i < face->CharacterCount; ++i)
    {
        // Each byte of the string becomes one glyph, so characters must be single bytes.
        GlyphInfo* g = GlyphInfo::New(codes[size_t(i)]);
        // Glyph 10 lands at x 32, y 16. A 10 x 12 glyph in a 16 x 16 cell leaves gaps of 6 and 4
        // texels, room for a padding of 2 on each side.
        g->x = float(i % 8 * 16);
        g->y = float(i / 8 * 16);
        g->width = 10;
        g->height = 12;
        g->yOffset = 9;
        g->xAdvance = 11;
        glyphs->At<GlyphInfo*>(i) = g;
    }
    font->AddGlyphInfo(glyphs);
    KerningTable* kerning = KerningTable::New();
    // A single pair is enough to exercise kerning; it is added even when the characters include
    // neither letter.
    kerning->AddKerningPair('A', 'V', -2);
    font->AddKerningInfo(kerning);
    // Comes last, once the face, glyphs and kerning are all in place.
    font->ReadFontDefinition();
}
} // namespace Testing
} // namespace GlyphKit
