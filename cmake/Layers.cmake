# The program is built from layers, one target each, defined in its own folder with sfx_layer():
#
#   core           startup/ archive/ inflate/ ui/: the system's own portable code; it may include
#                  only the platform API (platform/*.h) and the C++ standard library (checked below)
#   platform       platform/posix/: the API's operations on POSIX
#   window system  platform/posix/user/: windows, controls, dialogs, message boxes, the queue
#   front end      platform/frontend/ (the script, on both targets) and platform/posix/frontend/*:
#                  one target per front end
#   entry          platform/posix/task_start.cpp: the task start-up, main()
#
# Each layer is compiled twice from the same sources, without exceptions both times (an abort is
# the platform's Catch and Throw, in the tests as in the program):
#   NAME          with the ordinary toolchain; every layer but the entry goes into sfx_library,
#                 which the tests, benchmarks and fuzzers link
#   NAME_program  built for the shipped program: smaller still, with the program's own toolchain
#                 flags (cmake/ProgramToolchain.cmake, cmake/StubProgram.cmake)
# A folder gives its hot files their own optimisation with set_source_files_properties(); both
# flavours are defined in that folder, so both see it.

# Flags of each flavour, added to by CompilerFlags.cmake and StubProgram.cmake before the layers
# are defined.
set(TARVEL_LIBRARY_FLAGS ${TARVEL_STUB_FLAGS})
if(TARVEL_FUZZ)
    # The library is instrumented for coverage, so that the fuzzers see the decoder's branches.
    list(APPEND TARVEL_LIBRARY_FLAGS -fsanitize=fuzzer-no-link)
endif()

set(TARVEL_CORE_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckCoreIncludes.cmake)

# sfx_layer(NAME PART part SOURCES file...)
# PART names the layer in the size report: core, platform, window system, front end <name>, entry.
# SOURCES lists every source and header of the folder, headers included, so that the core's
# include rule sees them all.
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
    if(arg_PART STREQUAL "core")
        sfx_check_core_includes(${name} ${arg_SOURCES})
    endif()
    set_property(GLOBAL APPEND PROPERTY TARVEL_LAYERS ${name})
endfunction()

# The core reaches the operating system only through the platform API. The rule is kept by reading
# the include lines of the core's files rather than by narrowing include paths: the C++ standard
# library's headers include the OS's own, so no include path can offer the one without the other.
# Reading the lines also sees every branch of every #if, so a file that would include <windows.h>
# only on Windows fails here too. The check runs before the layer is compiled and again whenever
# one of its files changes.
function(sfx_check_core_includes name)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes-checked)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DROOT=${CMAKE_SOURCE_DIR}
                -P ${TARVEL_CORE_INCLUDE_CHECK}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${TARVEL_PLATFORM_API} ${TARVEL_CORE_INCLUDE_CHECK}
        COMMENT "Checking what ${name} includes"
        VERBATIM)
    add_custom_target(${name}_includes DEPENDS ${stamp})
    add_dependencies(${name} ${name}_includes)
    add_dependencies(${name}_program ${name}_includes)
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
