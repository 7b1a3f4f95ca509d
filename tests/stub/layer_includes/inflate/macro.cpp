// Includes a standard header whose name only macro expansion reveals.
#define HEADER <cstdint>
#include HEADER
