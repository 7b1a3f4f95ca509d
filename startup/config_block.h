// The builder's settings: a packed block between the program and the archive.
#pragma once

namespace sfx {

// Takes the block in (Unzip To folder, command, start-up message), or returns when there is none.
void LoadConfig();

} // namespace sfx
