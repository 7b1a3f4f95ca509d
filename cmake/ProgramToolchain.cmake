# How the shipped program, tarvel-sfx, is compiled and linked. Sets the program flavour's compile
# flags (TARVEL_PROGRAM_FLAGS, used by cmake/Layers.cmake), its link flags and the libraries it
# links (TARVEL_PROGRAM_LINK_FLAGS, TARVEL_PROGRAM_LIBRARIES, used by cmake/StubProgram.cmake).
#
# The program is one static, position-independent executable on musl (Debian's musl-dev): it loads
# no shared library at all, so it starts on any x86-64 Linux and in an empty root. It uses the C++
# standard library's headers (the C wrappers and <new>, no code of it) but links no C++ runtime
# library: platform/posix/runtime has the little that compiled code calls. The builder, the tests
# and the benchmarks keep the ordinary toolchain and glibc.
#
# A sanitizer build makes the program an instrumented glibc program instead (the sanitizers'
# runtimes need glibc), so that every end-to-end test runs the whole program under them; its size
# is only shown: the budget binds the shipped program.

set(TARVEL_PROGRAM_FLAGS ${TARVEL_STUB_FLAGS} -Oz)

if(TARVEL_SANITIZE)
    # The address sanitizer's red zones around every global, and the relocations of their
    # descriptors, would take the instrumented program past the 1 MiB that may stand in front of
    # an archive; the program checks the stack and the heap, the library's tests the globals too.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND TARVEL_PROGRAM_FLAGS --param=asan-globals=0)
    else()
        list(APPEND TARVEL_PROGRAM_FLAGS "SHELL:-mllvm -asan-globals=0")
    endif()
    set(TARVEL_PROGRAM_LINK_FLAGS -Wl,--gc-sections)
    set(TARVEL_PROGRAM_LIBRARIES)
    set(TARVEL_STATIC_PROGRAM OFF)
    set(TARVEL_PROGRAM_LTO OFF)
    return()
endif()
set(TARVEL_STATIC_PROGRAM ON)

# --- musl ----------------------------------------------------------------------------------------
set(musl_places /usr/lib/x86_64-linux-musl /usr/lib/musl/lib /usr/local/musl/lib)
find_file(TARVEL_MUSL_LIBC libc.a PATHS ${musl_places} NO_DEFAULT_PATH)
find_path(TARVEL_MUSL_INCLUDE NAMES stdio.h
    PATHS /usr/include/x86_64-linux-musl /usr/lib/musl/include /usr/local/musl/include
    NO_DEFAULT_PATH)
if(NOT TARVEL_MUSL_LIBC OR NOT TARVEL_MUSL_INCLUDE)
    message(FATAL_ERROR "the program is linked against musl, which is missing: install musl-dev "
                        "(tools/install-deps does)")
endif()

# The compiler's own headers (stddef.h, the intrinsics) and its helper library (libgcc, or
# compiler-rt's builtins under clang).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE TARVEL_COMPILER_LIBRARY OUTPUT_STRIP_TRAILING_WHITESPACE)

# The search path: the C++ library's header folders as the compiler has them, then musl's headers
# in place of the system's, then the compiler's own.
set(cxx_include_folders ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
list(FILTER cxx_include_folders INCLUDE REGEX "/c\\+\\+/")
set(include_flags -nostdinc)
foreach(folder ${cxx_include_folders} ${TARVEL_MUSL_INCLUDE} ${compiler_include})
    list(APPEND include_flags "SHELL:-isystem ${folder}")
endforeach()
# The C++ headers are configured for glibc, whose version they test with __GLIBC_PREREQ; under
# musl no glibc version applies.
list(APPEND include_flags "-D__GLIBC_PREREQ(major,minor)=0")

# --- hardening -----------------------------------------------------------------------------------
# Position independence, for address-space layout randomisation of the program itself; probes of
# every page of a large stack frame, so that no frame jumps over the guard page (64 bytes).
# Stack canaries guard the functions with character buffers, where names, paths and texts from
# the archive, files, the terminal and the display are copied (-fstack-protector, some 0.3 KB).
# -fstack-protector-strong would guard every function with an array or an address taken: 0.9 KB
# more in the core alone, 3.9 KB everywhere, which the budget does not have.
# musl has no _FORTIFY_SOURCE: its headers carry no checked variants of the string functions, and
# defining the macro would change nothing.
set(hardening_flags -fPIE -fstack-clash-protection -fstack-protector)

list(APPEND TARVEL_PROGRAM_FLAGS ${include_flags} ${hardening_flags})

# The program starts at its own entry point (platform/posix/runtime/start.cpp), which applies its
# relocations, packed as DT_RELR (2 KB smaller than ordinary ones, which musl's start file would
# need). Full RELRO: after that, the relocated data, the GOT and the dynamic section are made
# read-only; BIND_NOW makes that cover everything, as nothing is bound later. The program's own
# layout (platform/posix/runtime/program.ld) gives the relocated data pages of their own in memory
# without padding the file: the usual one pads it by up to 4 KB to end them on a page boundary.
set(TARVEL_RUNTIME_FOLDER ${CMAKE_SOURCE_DIR}/platform/posix/runtime)
set(TARVEL_PROGRAM_LINK_FLAGS -static-pie -nostdlib
    -Wl,-T,${TARVEL_RUNTIME_FOLDER}/program.ld -Wl,--orphan-handling=error
    -Wl,--gc-sections -Wl,--build-id=none -Wl,--hash-style=gnu -Wl,-O1
    -Wl,-z,pack-relative-relocs -Wl,-z,now -Wl,-z,noexecstack)
set(TARVEL_PROGRAM_LIBRARIES ${TARVEL_MUSL_LIBC} ${TARVEL_COMPILER_LIBRARY})

# --- link-time optimisation ----------------------------------------------------------------------
# With GCC the program is optimised once more as a whole when it is linked (some 3 KB smaller; each
# function keeps the optimisation level it was compiled with, so the hot loops stay at -O2). The
# objects carry their ordinary code too, from which cmake/StubProgram.cmake links a second copy
# without it, whose link map tells what each part of the program takes. (Clang's link-time
# optimisation needs a linker plugin that Debian's clang does not bring.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(TARVEL_PROGRAM_LTO ON)
    list(APPEND TARVEL_PROGRAM_FLAGS -flto -ffat-lto-objects)
else()
    set(TARVEL_PROGRAM_LTO OFF)
endif()
