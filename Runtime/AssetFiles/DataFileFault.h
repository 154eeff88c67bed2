#pragma once
// The data files the player cannot do without (mainData, the levels, their shared assets, the
// resources and the built-in resources): one that is missing or damaged is said once, naming the file,
// what is wrong and how to make it again, and the shell stops on it instead of running on a black
// screen.
#include <string>

// Whether the path names one of those files (by its last component).
bool IsDataFilePath(const char* path);
// Records that the data file at path (relative: to the working folder) is missing or damaged and logs
// it as an error, once per file; problem is what is wrong ("is missing").
void ReportDataFileFault(const char* path, const char* problem);
// Reports it only when the path names a data file.
void ReportIfDataFileFault(const char* path, const char* problem);
// Whether a data file was reported since the start (or the last reset).
bool HasDataFileFault();
// The first report's lines: the file, what is wrong, what to do.
std::string GetDataFileFaultText();
// Forgets the reports (a new start in the same process).
void ResetDataFileFaults();

extern const char* const kDataFileMissing;
extern const char* const kDataFileDamaged;
