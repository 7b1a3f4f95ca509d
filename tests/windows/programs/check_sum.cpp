// A Windows program for the tests: what Windows' own image functions say of a file's PE CheckSum.
// check_sum FILE OUT writes "HEADER COMPUTED" (the field's value and the sum over the file, in
// hexadecimal) to OUT.
#include <cstdio>
#include <windows.h>

#include <imagehlp.h>

int main(int argc, char** argv) {
    DWORD header = 0, computed = 0;
    if (argc != 3 || MapFileAndCheckSumA(argv[1], &header, &computed) != CHECKSUM_SUCCESS) return 1;
    FILE* out = fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    fprintf(out, "%08lx %08lx", header, computed);
    return fclose(out) == 0 ? 0 : 1;
}
