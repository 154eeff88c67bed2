#pragma once

class DataFile;
class GameObject;
class MadeObjects;
class Shader;
class Texture2D;

// What levels plant on terrains, added to the file given.

// A tree: a cross of two textured quads, 3 wide and 6 high, drawn with a material of the leaves shader
// (the built-in "Nature/Tree Soft Occlusion Leaves", whose billboard pictures the terrain renders with
// the shader it names) cut out at "_Cutoff" 0.3: a green crown over a brown trunk.
GameObject& MakeTreePrefab(MadeObjects& scene, DataFile& file, Shader& leaves);
// A tuft of grass blades for a detail prototype's quad, cut out by its alpha.
Texture2D& MakeGrassTexture(MadeObjects& scene, DataFile& file);
