/*
 * Writes the finding to unbuffered standard error before aborting, so abort cannot lose it.
 */
#include "fail.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Fail(const std::string& what) {
    fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    abort();
}

} // namespace fuzz
