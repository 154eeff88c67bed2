/*
 * Holds one capability record for the whole process and forwards the colour space question to the
 * rendering interface.
 */
#include "Runtime/Textures/TextureCaps.h"

#include "Runtime/ModuleInterfaces/RenderingInterface.h"

TextureCaps& GetTextureCaps()
{
    static TextureCaps caps;
    return caps;
}

int GetTextureActiveColorSpace() { return GetIColorSpace().GetActiveColorSpace(); }
