/*
 * Counts the entries of /proc/self/fd, including the dot entries and the listing's own descriptor,
 * so only differences mean anything.
 */
#include "descriptors.h"

#include <dirent.h>

#include <cstdlib>

namespace fuzz {

int OpenDescriptors() {
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) abort();
    int count = 0;
    while (readdir(listing) != nullptr)
        ++count;
    closedir(listing);
    return count;
}

} // namespace fuzz
