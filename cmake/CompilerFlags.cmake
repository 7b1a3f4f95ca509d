# Warnings for everything we compile; size-oriented flags for the stub only.
add_compile_options(-Wall -Wextra -Werror)

if(TARVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The stub ships inside every archive, so it is built for size; the hot loops (decoder, CRC)
# raise their own optimisation level per file.
set(TARVEL_STUB_FLAGS -Os -fno-rtti -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fvisibility=hidden)
# No page padding in the file: RELRO wants the relocated read-only data to end on a page boundary,
# and the linker aligns the data segment to a page to save memory; either pads the file by up to
# 4 KB, so the size would jump a page at a time. RELRO without BIND_NOW covers little here (the
# PLT's table stays writable either way), and a data page more in memory costs nothing.
set(TARVEL_STUB_LINK_FLAGS -Wl,--gc-sections -Wl,-z,noseparate-code -Wl,--build-id=none
    -Wl,--hash-style=gnu -Wl,-O1 -Wl,--as-needed -Wl,-z,norelro -Wl,-z,common-page-size=64)
