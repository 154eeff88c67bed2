#pragma once

namespace VideoKit
{
// Keeps the libraries' own logging off (errors reach callers as texts) and caps any one allocation.
void QuietLibraries();
} // namespace VideoKit
