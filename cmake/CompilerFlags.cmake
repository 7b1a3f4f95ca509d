# Warnings for everything we compile; size-oriented flags for the program's layers.
add_compile_options(-Wall -Wextra -Werror)

# The layers are built without RTTI, so the check of a polymorphic object's dynamic type (vptr)
# cannot work on their classes; a test that calls one would not link.
if(TARVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The layers ship inside every archive, so both of their flavours are built for size; the hot
# loops (decoder, CRC) raise their own optimisation level per file. An abort is a longjmp, so the
# layers need neither exceptions nor unwind tables.
set(TARVEL_STUB_FLAGS -Os -fno-rtti -fno-exceptions -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fvisibility=hidden)
