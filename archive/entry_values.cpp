/*
 * Entry state at namespace scope, so all of it starts zeroed.
 */
#include "archive/entry.h"

namespace sfx {

char nameBuffer[kPathSize];
char ansiPath[kPathSize];
win::HFILE outputFile;
uint16_t filesUnzipped;

} // namespace sfx
