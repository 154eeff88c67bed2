#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"

// The engine with the meshes module and a recording device that takes half-float vertices.
class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                       &kMeshesModule};
        StartEngineForTests(kModules);
        SetGfxDevice(&device);
        gGraphicsCaps.has16BitFloatVertex = true;
    }
    void TearDown() override
    {
        for (Mesh* mesh : made)
            DestroyObjectImmediate(mesh);
        made.clear();
        SetGfxDevice(nullptr);
        gGraphicsCaps.has16BitFloatVertex = true;
    }
    Mesh* MakeMesh()
    {
        Mesh* mesh = NewMeshObject();
        made.push_back(mesh);
        return mesh;
    }

    RecordingGfxDevice device;
    std::vector<Mesh*> made;
};

// A cube of 24 vertices (4 per face) with normals, tangents, two UV sets, colours and a skin over two
// bones, 12 triangles.
void BuildCubeFixture(Mesh& mesh);
