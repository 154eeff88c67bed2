/*
 * Maps the persistent settings of the particle modules to named stored fields, with one template
 * per module for whatever transfer object it is given. Each function first hands over the base
 * class's on/off switch, which ends in an alignment, then its own fields in a fixed sequence. That
 * sequence and the Align calls are the layout for a transfer that works by position, so moving a
 * line changes the format even though the names stay the same. Values pass through unchecked:
 * ranges are the business of CheckConsistency in the modules that have it. Generators, caches and
 * resolved pointers are left out, as runtime state.
 */
#pragma once

// The stored forms of the particle modules; included by the sources that instantiate the transfers.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleModules.h"

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    // The qualified name selects the base version; a plain Transfer(transfer) would find this
    // function again and recurse without end.
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    // All four burst slots are transferred whatever m_BurstCount says, so with a count of 2 the
    // values in slots 2 and 3 are still kept. The counts come before the times, the reverse of the
    // members' declaration order.
    transfer.Transfer(cnt[0], "cnt0");
    transfer.Transfer(cnt[1], "cnt1");
    transfer.Transfer(cnt[2], "cnt2");
    transfer.Transfer(cnt[3], "cnt3");
    transfer.Transfer(time[0], "time0");
    transfer.Transfer(time[1], "time1");
    transfer.Transfer(time[2], "time2");
    transfer.Transfer(time[3], "time3");
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    // The burst count is a single byte, so the stream is realigned before whatever follows it.
    transfer.Align();
}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // Set before the base transfer so that a write stores true.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    // Set again because a read may just have loaded false; this module cannot be switched off
    // through stored data.
    enabled = true;
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
}

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    // Tags this module's stored form as version 2 before its first field goes through.
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(placementMode, "placementMode");
    // Only the mesh reference is stored. The vertices, triangles and total area are derived from
    // it by BuildMeshCache.
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range", 0x200000);
}

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range", 0x200000);
}

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range", 0x200000);
}

template<class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(randomRow, "randomRow");
    // Closes the one-byte randomRow.
    transfer.Align();
}

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
}

template<class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // Both flags are transferred back to back and share the one alignment below; an Align between
    // them would shift the second.
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.Align();
}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
}

template<class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    // separateAxis precedes inWorldSpace here, unlike in the class. Both are bools, so swapping
    // the lines would silently exchange their values in a positional stream.
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // Realigns after the two flags so that the float dampen starts on a boundary.
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
}

// The collision cache is not transferred; its planes come from ray casts made while simulating.
template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // The table is sized by kMaxPlanes, so raising that to 7 would still compile but leave
    // kPlaneNames[6] null; a new slot needs its name added here.
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    // Empty plane slots are transferred too, which keeps each plane at its own index.
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(dampen, "dampen");
    transfer.Transfer(bounce, "bounce");
    transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(particleRadius, "particleRadius");
    transfer.Align();
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(quality, "quality");
    transfer.Align();
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
}

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // The references go in the order GetSubEmitters reports them: birth, collision, death, two of
    // each.
    transfer.Transfer(subEmitterBirth, "subEmitterBirth");
    transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
    transfer.Transfer(subEmitterCollision, "subEmitterCollision");
    transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
    transfer.Transfer(subEmitterDeath, "subEmitterDeath");
    transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
}
