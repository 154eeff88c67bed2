#pragma once

// What the shell tells the engine about the device it runs on: a generation code from the hardware
// model's name (0 for a model of no known family), the screen density of the generation (-1 unknown)
// and the rendering resolution that the player setting "targetResolution" asks for on it.

// The generation of a model name ("iPhone5,2" ...); null or unknown names give 0.
int DeviceGenerationForModel(const char* model);
// Dots per inch of a generation; -1 for an unknown one.
float DeviceDPIForGeneration(int generation);
// The target resolution for the setting on a device of the generation whose main screen has the size.
void TargetResolutionForDevice(int setting, int generation, int screenWidth, int screenHeight, int& width,
                               int& height);

// The device's answers, cached for the process: the model comes from the "ZANTH_DEVICE_MODEL"
// environment variable (none by default: generation 0, DPI -1), the system name from the kernel and the
// system version from "ZANTH_SYSTEM_VERSION" ("8.2" by default).
class DeviceIdentity
{
public:
    const char* Model();
    int Generation();
    float DPI();
    const char* SystemName();
    const char* SystemVersion();
    const char* DeviceName();
    void SetModel(const char* model);

private:
    bool m_ModelRead = false;
    char m_Model[64] = {};
    int m_Generation = 0;
    float m_DPI = -1.0f;
    char m_SystemName[65] = {};
    char m_DeviceName[65] = {};
};
