#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"

// Screen captures requested by scripts: remembered until the next present, read back from the device
// (or rendered again in factor x factor tiles for a larger image) and stored as PNG on a background
// thread so that the frame is not held up.

// Remembers the capture: the file is taken relative to the Documents folder; the factor is clamped to
// 0..16. A second request before the capture replaces the first.
void QueueScreenshot(const EngineString& fileName, int superSize);
bool IsScreenshotRequested();
// Performs the pending capture, if any (the present path calls it before showing the frame).
void CaptureScreenshot();
// Waits until the store thread has written the previous capture.
void WaitForScreenshotStore();

// Stores 4-byte pixels read back from the device (rows bottom-up) as a PNG file at the path, on the
// calling thread; false when it cannot be encoded or written.
bool WriteScreenshotPNG(const EngineString& path, const uint8_t* rgba, int width, int height);

// Encodes 3-byte RGB rows (top row first) as PNG into out; false on failure.
bool EncodePNG(const uint8_t* rgb, int width, int height, EngineString& out);
