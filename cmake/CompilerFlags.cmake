# Warnings for everything we compile; size-oriented flags for the program's layers.
add_compile_options(-Wall -Wextra -Werror)

if(TARVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The layers ship inside every archive, so both of their flavours are built for size; the hot
# loops (decoder, CRC) raise their own optimisation level per file.
set(TARVEL_STUB_FLAGS -Os -fno-rtti -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fvisibility=hidden)

# The shipped program's flavour: without exceptions (an abort is a longjmp, so there are no unwind
# tables) and without position independence (no relocations of its own), which together take a
# tenth off its size. A sanitizer build instruments the library for the in-process tests, but an
# instrumented program is several times too large to carry an archive; the program stays
# uninstrumented, and the end-to-end tests exercise the shipped code.
set(TARVEL_PROGRAM_FLAGS ${TARVEL_STUB_FLAGS} -Oz -fno-exceptions -fno-pie)
if(TARVEL_SANITIZE)
    list(APPEND TARVEL_PROGRAM_FLAGS -fno-sanitize=all -fomit-frame-pointer)
endif()

# No page padding in the file: RELRO wants the relocated read-only data to end on a page boundary,
# and the linker aligns the data segment to a page to save memory; either pads the file by up to
# 4 KB, so the size would jump a page at a time. RELRO without BIND_NOW covers little here (the
# PLT's table stays writable either way), and a data page more in memory costs nothing.
set(TARVEL_PROGRAM_LINK_FLAGS -Wl,--gc-sections -Wl,-z,noseparate-code -Wl,--build-id=none
    -Wl,--hash-style=gnu -Wl,-O1 -Wl,--as-needed -Wl,-z,norelro -Wl,-z,common-page-size=64 -no-pie)
if(TARVEL_SANITIZE)
    list(APPEND TARVEL_PROGRAM_LINK_FLAGS -fno-sanitize=all)
endif()
