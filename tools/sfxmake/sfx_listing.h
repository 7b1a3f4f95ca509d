// What a self-extracting file holds, as --list prints it.
#pragma once

#include <ostream>
#include <string>

#include "tools/sfxmake/sfx_inspect.h"

namespace sfxmake {

// The record, the configuration strings and every entry.
void PrintListing(const std::string& path, const Inspection& inspection, std::ostream& out);

} // namespace sfxmake
