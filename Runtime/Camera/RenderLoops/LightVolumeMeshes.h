#pragma once

class Mesh;

// The closed meshes a deferred light is drawn as: each encloses the unit volume it stands for, so the
// light reaches no pixel its volume leaves out. Faces wind counter-clockwise seen from outside.
enum class LightVolumeMesh
{
    Icosphere,   // a subdivided icosahedron around the unit sphere (large point lights)
    Icosahedron, // twenty faces around the unit sphere (small point lights)
    Pyramid,     // apex at the origin, a square base of side 2 at z 1, around the unit cone of a spot light
};

// The built-in resource name of the mesh ("icosphere.fbx", ...).
const char* GetLightVolumeMeshName(LightVolumeMesh kind);
// Replaces the mesh's positions and triangles with the volume.
void FillLightVolumeMesh(Mesh& mesh, LightVolumeMesh kind);
