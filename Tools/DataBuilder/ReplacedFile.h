#pragma once

#include <functional>
#include <string>
#include <string_view>

// Every run of one build shares its data folder, and a player may be reading a file while another
// run writes it again: each file is written under a temporary name in its own folder and renamed over
// the old one once whole, so a reader meets the old file or the new one, never a part.

// write(temporary) writes the whole file at the temporary path it is given. False, logged, when the
// temporary file cannot be made, write fails or the rename does: then path keeps what it held and no
// temporary file is left.
bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write);
// The file's bytes, written so.
bool ReplaceFileWith(const std::string& path, std::string_view bytes);
