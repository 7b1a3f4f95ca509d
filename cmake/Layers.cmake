# The program is built from layers, one target each (the core four), defined in its own folder
# with sfx_layer(). The layer table below says which headers each layer's files may include; the
# build checks every layer against it before compiling it (cmake/CheckIncludes.cmake).
#
# Each layer is compiled twice from the same sources, without exceptions both times (an abort is
# the platform's Catch and Throw, in the tests as in the program):
#   NAME          with the ordinary toolchain; every layer but the entry goes into sfx_library,
#                 which the tests, benchmarks and fuzzers link
#   NAME_program  built for the shipped program: smaller still, with the program's own toolchain
#                 flags (cmake/ProgramToolchain.cmake, cmake/StubProgram.cmake)
# A folder gives its hot files their own optimisation with set_source_files_properties(); both
# flavours are defined in that folder, so both see it.

# --- The layer table ------------------------------------------------------------------------------
# sfx_layer_rule(LAYER name TARGETS target... OWN folder... MAY entry... [STANDARD])
# A layer's files may include the headers directly in its OWN folders and what MAY names: "api",
# the platform API (platform/*.h, no deeper), a folder (the headers directly in it) or one
# header. STANDARD: of the system's headers, only the C++ standard library's. Every header is
# named from the source root.
set(TARVEL_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)

function(sfx_layer_rule)
    cmake_parse_arguments(PARSE_ARGV 0 arg "STANDARD" "LAYER" "TARGETS;OWN;MAY")
    foreach(target ${arg_TARGETS})
        set_property(GLOBAL PROPERTY TARVEL_RULE_${target} "${arg_LAYER}")
        set_property(GLOBAL PROPERTY TARVEL_RULE_${target}_OWN "${arg_OWN}")
        set_property(GLOBAL PROPERTY TARVEL_RULE_${target}_MAY "${arg_MAY}")
        set_property(GLOBAL PROPERTY TARVEL_RULE_${target}_STANDARD ${arg_STANDARD})
    endforeach()
endfunction()

# The system's own portable code reaches the operating system only through the platform API.
sfx_layer_rule(LAYER core TARGETS sfx_startup sfx_archive sfx_inflate sfx_ui
    OWN startup archive inflate ui MAY api STANDARD)
# Platform code that both targets build and that calls nothing of the operating system.
sfx_layer_rule(LAYER "platform's common code" TARGETS sfx_platform_common
    OWN platform/common MAY api STANDARD)
# The API's operations on each target. On POSIX the window system's own header says what the rest
# of the platform may ask of it; on Windows the real windows tell the script front end, when one
# runs, through the front-end interface.
sfx_layer_rule(LAYER "POSIX platform" TARGETS sfx_platform_posix
    OWN platform/posix MAY api platform/common platform/posix/user/window_system.h)
sfx_layer_rule(LAYER "Windows platform" TARGETS sfx_platform_windows
    OWN platform/windows platform/windows/native
    MAY api platform/common platform/frontend/frontend.h)
# The POSIX window system: windows, controls, dialogs, the queue, shown by a front end. It asks the
# platform only whether the 3D look is on.
sfx_layer_rule(LAYER "window system" TARGETS sfx_user
    OWN platform/posix/user
    MAY api platform/common platform/frontend/frontend.h platform/posix/three_d_controls.h
    STANDARD)
# The front ends: the interface, the script front end and the command line, which both targets
# build, and the POSIX front ends, which may also ask the window system what its header offers. The desktop window
# unpacks its glyphs with the decoder.
sfx_layer_rule(LAYER "script front end" TARGETS sfx_frontend_script
    OWN platform/frontend MAY api platform/common)
sfx_layer_rule(LAYER "command line front end" TARGETS sfx_frontend_command_line
    OWN platform/frontend MAY api platform/common STANDARD)
sfx_layer_rule(LAYER "terminal front end" TARGETS sfx_frontend_terminal
    OWN platform/posix/frontend
    MAY api platform/common platform/frontend/frontend.h platform/posix/user/window_system.h)
sfx_layer_rule(LAYER "X11 front end" TARGETS sfx_frontend_x11
    OWN platform/posix/frontend/x11
    MAY api platform/common platform/frontend/frontend.h platform/posix/user/window_system.h
        inflate/inflate.h startup/abort.h)
# The task start-up of each target: chooses the front end and calls WinMain. On Windows it reads
# the command line from the system, through the native side.
sfx_layer_rule(LAYER entry TARGETS sfx_task_start OWN
    MAY api platform/frontend/frontend.h platform/windows/native/native.h)
# What the static program takes in place of parts of the toolchain's libraries.
sfx_layer_rule(LAYER runtime TARGETS sfx_runtime OWN platform/posix/runtime)

# Flags of each flavour, added to by CompilerFlags.cmake and StubProgram.cmake before the layers
# are defined.
set(TARVEL_LIBRARY_FLAGS ${TARVEL_STUB_FLAGS})
if(TARVEL_FUZZ)
    # The library is instrumented for coverage, so that the fuzzers see the decoder's branches.
    list(APPEND TARVEL_LIBRARY_FLAGS -fsanitize=fuzzer-no-link)
endif()

# sfx_layer(NAME PART part SOURCES file...)
# PART names the layer in the size report: core, platform, window system, front end <name>, entry.
# SOURCES lists every source and header of the folder, headers included, so that the include
# check sees them all.
function(sfx_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PART" "SOURCES")
    if(NOT arg_PART OR NOT arg_SOURCES)
        message(FATAL_ERROR "sfx_layer(${name}): PART and SOURCES are required")
    endif()
    add_library(${name} OBJECT ${arg_SOURCES})
    target_compile_options(${name} PRIVATE ${TARVEL_LIBRARY_FLAGS})
    add_library(${name}_program OBJECT ${arg_SOURCES})
    target_compile_options(${name}_program PRIVATE ${TARVEL_PROGRAM_FLAGS})
    foreach(target ${name} ${name}_program)
        target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
        set_property(TARGET ${target} PROPERTY TARVEL_PART "${arg_PART}")
        # The message table's generated header (startup/CMakeLists.txt) is part of the core's
        # interface, so it is made before any layer compiles.
        add_dependencies(${target} message_table_data)
    endforeach()
    sfx_check_includes(${name} ${arg_SOURCES})
    add_dependencies(${name}_program ${name}_includes)
    set_property(GLOBAL APPEND PROPERTY TARVEL_LAYERS ${name})
endfunction()

# The arguments of the include check for the layer of target, as cmake -P takes them: the script
# last.
function(sfx_include_check_arguments target out_var)
    get_property(layer GLOBAL PROPERTY TARVEL_RULE_${target})
    if(NOT layer)
        message(FATAL_ERROR "${target}: the layer table (cmake/Layers.cmake) has no row for it")
    endif()
    get_property(own GLOBAL PROPERTY TARVEL_RULE_${target}_OWN)
    get_property(may GLOBAL PROPERTY TARVEL_RULE_${target}_MAY)
    get_property(standard GLOBAL PROPERTY TARVEL_RULE_${target}_STANDARD)
    # Lists go as one argument each, with commas between their entries.
    string(REPLACE ";" "," own "${own}")
    string(REPLACE ";" "," may "${may}")
    set(${out_var} "-DLAYER=${layer} layer" "-DOWN=${own}" "-DMAY=${may}" -DSTANDARD=${standard}
        -P ${TARVEL_INCLUDE_CHECK} PARENT_SCOPE)
endfunction()

# Checks the include lines of target's files (given relative to the current folder) against its
# row of the table, rather than by narrowing include paths: the C++ standard library's headers
# include the OS's own, so no include path can offer the one without the other. Reading the lines
# also sees every branch of every #if, so a file that would include <windows.h> only on Windows
# fails here too. The check runs before target is compiled and again whenever one of its files
# changes.
function(sfx_check_includes target)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
    sfx_include_check_arguments(${target} check)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DROOT=${CMAKE_SOURCE_DIR} ${check}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${TARVEL_PLATFORM_API} ${TARVEL_INCLUDE_CHECK}
                ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake
        COMMENT "Checking what ${target} includes"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
endfunction()

# Every layer defined so far whose part is (or, with EXCEPT, is not) the one given.
function(sfx_layers_of out_var)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXCEPT" "")
    get_property(layers GLOBAL PROPERTY TARVEL_LAYERS)
    set(chosen)
    foreach(layer ${layers})
        get_target_property(part ${layer} TARVEL_PART)
        if(NOT part STREQUAL "${arg_EXCEPT}")
            list(APPEND chosen ${layer})
        endif()
    endforeach()
    set(${out_var} ${chosen} PARENT_SCOPE)
endfunction()
