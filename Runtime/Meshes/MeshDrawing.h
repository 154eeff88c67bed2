#pragma once

class ChannelBindings;
class Mesh;
struct SubMesh;

// The submesh at the index, clamped to the last one (to the first, an empty one, when the mesh has none).
const SubMesh& GetSubMeshClamped(const Mesh& mesh, int subsetIndex);
// Draws one submesh (clamped) through the mesh's device buffer with the pass's channel bindings.
void DrawMeshRaw(const ChannelBindings& channels, Mesh& mesh, int subsetIndex);
