// The process's open file descriptors, counted, so that a run that leaves one open shows.
#pragma once

namespace fuzz {

int OpenDescriptors();

} // namespace fuzz
