// The folders that HFOLDER handles stand for (folders.cpp), for the relay files that look inside
// them.
#pragma once

#include "platform/folders.h"
#include "platform/windows/native/native.h"

namespace win::windows {

// The folder held as folder; null for none.
native::Folder* HeldFolder(HFOLDER folder);

} // namespace win::windows
