#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

// The small textures the engine makes in code once graphics are up; the named ones are bound to the
// device's built-in texture entries. Later calls of InitBuiltinTextures do nothing.
void InitBuiltinTextures();
// Destroys them (shut-down, tests) so that InitBuiltinTextures makes them again.
void CleanupBuiltinTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetLightAttenuationTexture();
Texture2D* GetHaloFalloffTexture();
TextureID GetBlackTextureID();
// The stand-in of each dimension: 2 and 5 the default 2D texture, 3 the default volume (0 without 3D
// textures), 4 the default cube, others 0.
TextureID GetDefaultTextureID(int dimension);

// The built-in textures by name (tests): "bump", "white", "black", "randomRotation", "red", "gray",
// "grayscaleRamp", "haloFalloff", "lightAttenuation", "default2D", "default3D", "defaultCube", "ditherMask".
class Texture* FindBuiltinTexture(const char* name);
