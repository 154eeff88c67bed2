#pragma once

// Saves the device's world, view and projection matrices and puts them back when it goes, around the
// layer's drawing in screen space.
class SavedMatrices
{
public:
    SavedMatrices();
    ~SavedMatrices();
    SavedMatrices(const SavedMatrices&) = delete;
    SavedMatrices& operator=(const SavedMatrices&) = delete;

private:
    float m_World[16], m_View[16], m_Projection[16];
};
