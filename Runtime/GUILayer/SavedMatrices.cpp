/*
 * Copies the three matrices into the object's own arrays, so that setting new ones on the device
 * cannot change the saved values before the destructor sets them back.
 */
#include "Runtime/GUILayer/SavedMatrices.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

SavedMatrices::SavedMatrices()
{
    GfxDevice& device = GetGfxDevice();
    std::memcpy(m_World, device.GetWorldMatrix(), sizeof(m_World));
    std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
    std::memcpy(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection));
}

SavedMatrices::~SavedMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(m_Projection);
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
}
