// A Windows program for the tests that stands for an archiver: it writes its arguments, each in
// brackets, to the file that the environment variable ARGS_OUT names.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* path = getenv("ARGS_OUT");
    FILE* out = path != nullptr ? fopen(path, "wb") : nullptr;
    if (out == nullptr) return 1;
    for (int i = 1; i < argc; ++i)
        fprintf(out, "[%s]", argv[i]);
    return fclose(out) == 0 ? 0 : 1;
}
