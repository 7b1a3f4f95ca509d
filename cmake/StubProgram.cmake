# The self-extractor program, tarvel-sfx. The build strips it and fails when it outgrows its
# budget: it is shipped inside every self-extracting file, and everything in front of the archive
# must stay within 65534 bytes.
#
# The program is linked from a copy of sfx_core's sources built for it alone: without exceptions
# (an abort is a longjmp, so there are no unwind tables) and without position independence (no
# relocations of its own), which together take a tenth off its size. The tests keep sfx_core, whose
# aborts are exceptions that a test can catch. A sanitizer build instruments sfx_core for the
# in-process tests, but an instrumented program is several times too large to carry an archive;
# the copy stays uninstrumented, and the end-to-end tests exercise the shipped code.
set(TARVEL_PROGRAM_FLAGS ${TARVEL_STUB_FLAGS} -Oz -fno-exceptions -fno-pie -DTARVEL_ABORT_BY_LONGJMP=1)
if(TARVEL_SANITIZE)
    list(APPEND TARVEL_PROGRAM_FLAGS -fno-sanitize=all -fomit-frame-pointer)
endif()
get_target_property(stub_sources sfx_core SOURCES)
get_target_property(stub_includes sfx_core INCLUDE_DIRECTORIES)
add_library(sfx_stub STATIC ${stub_sources})
target_include_directories(sfx_stub PUBLIC ${stub_includes})
target_compile_options(sfx_stub PRIVATE ${TARVEL_PROGRAM_FLAGS})
# Generated sources (the message table) come with the targets that make them.
get_target_property(stub_dependencies sfx_core MANUALLY_ADDED_DEPENDENCIES)
if(stub_dependencies)
    add_dependencies(sfx_stub ${stub_dependencies})
endif()

add_executable(tarvel-sfx ${CMAKE_SOURCE_DIR}/platform/posix/task_start.cpp)
target_link_libraries(tarvel-sfx PRIVATE sfx_stub)
target_compile_options(tarvel-sfx PRIVATE ${TARVEL_PROGRAM_FLAGS})
target_link_options(tarvel-sfx PRIVATE ${TARVEL_STUB_LINK_FLAGS} -no-pie)
if(TARVEL_SANITIZE)
    target_link_options(tarvel-sfx PRIVATE -fno-sanitize=all)
endif()
set_target_properties(tarvel-sfx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_dependencies(tarvel-sfx drop-section-table)

set(TARVEL_SIZE_BUDGET 64000)
add_custom_command(TARGET tarvel-sfx POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarvel-sfx> $<TARGET_FILE:tarvel-sfx>.unstripped
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:tarvel-sfx>
    COMMAND drop-section-table $<TARGET_FILE:tarvel-sfx>
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tarvel-sfx> -DBUDGET=${TARVEL_SIZE_BUDGET}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckStubSize.cmake
    VERBATIM)
