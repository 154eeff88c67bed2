#pragma once

// The plain texture copy of the image filters: the texture over the whole target with the built-in copy
// shader "Hidden/BlitCopy", found by name through the script mapper (or the built-in resources).

class RenderTexture;
class Texture;

// Copies source over the destination (null: the current back buffer) at the current viewport. False
// when there is no source or no copy shader.
bool BlitCopy(Texture* source, RenderTexture* destination);
// Destroys the copy material (the next copy makes it again), for a caller that replaces the shader.
void ReleaseBlitCopyMaterial();
