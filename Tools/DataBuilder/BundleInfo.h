#pragma once

#include <string>

// The application bundle's property list "Info.plist", written beside the Data folder: its version and
// identifier, and the usage analytics endpoints, which point at the local backend server's HTTP port
// (0: the default one).
std::string SampleInfoPlist(int analyticsPort = 0);
