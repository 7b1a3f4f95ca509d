# The cross build of tarvel-sfx.exe with MinGW-w64 (the toolchain file beside this one), driven
# by the host build (WindowsProgram.cmake), which passes the host tools that this build runs: the
# message table's packer and the DOS part's writer. The layers are the same folders, sources and
# flags as the Linux program's, but for a PE program's own.
enable_language(RC)

add_compile_options(-Wall -Wextra -Werror)
# For size, as the Linux program. Not -fdata-sections (MinGW's compiler then puts zero-filled data
# into the file) nor -fvisibility=hidden (PE has no such visibility).
set(TARVEL_STUB_FLAGS -Os -fno-rtti -fno-exceptions -ffunction-sections
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics)
set(TARVEL_PROGRAM_FLAGS ${TARVEL_STUB_FLAGS} -Oz)
include(cmake/Layers.cmake)

add_executable(generate_message_table IMPORTED)
set_property(TARGET generate_message_table PROPERTY IMPORTED_LOCATION ${TARVEL_MESSAGE_TABLE_TOOL})

add_subdirectory(platform)
add_subdirectory(startup)
add_subdirectory(inflate)
add_subdirectory(archive)
add_subdirectory(ui)

# Only the program's flavour of each layer is built here.
sfx_layers_of(program_layers)
add_executable(tarvel-sfx WIN32 platform/windows/resources/resources.rc)
foreach(layer ${program_layers})
    set_target_properties(${layer} PROPERTIES EXCLUDE_FROM_ALL ON)
    target_compile_definitions(${layer}_program PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
    target_sources(tarvel-sfx PRIVATE $<TARGET_OBJECTS:${layer}_program>)
endforeach()
# Everything but the system's own DLLs is linked in: no MinGW runtime DLL ships with the program.
# The entry point is the program's own (platform/windows/task_start.cpp), without MinGW's start-up
# files. Their pseudo-relocations are gone with them, so data of a DLL is taken only through its
# import declaration: auto-import, which would need them, is refused at link time.
target_link_options(tarvel-sfx PRIVATE -static -static-libgcc -static-libstdc++ -s
    -nostartfiles -Wl,-e,TaskStart -Wl,--disable-auto-import
    -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/tarvel-sfx.exe.map)
set_target_properties(tarvel-sfx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARVEL_OUTPUT_DIR}
    LINKER_LANGUAGE CXX)
# The DOS part is written after the link: a changed writer links the program again.
set_property(TARGET tarvel-sfx APPEND PROPERTY LINK_DEPENDS ${TARVEL_WRITE_DOS_PART})
# The resources: the version from the project's, the icon that the host build drew.
set(resources ${CMAKE_SOURCE_DIR}/platform/windows/resources)
configure_file(${resources}/version.h.in ${CMAKE_BINARY_DIR}/generated/windows/version.h @ONLY)
target_include_directories(tarvel-sfx PRIVATE ${CMAKE_BINARY_DIR}/generated/windows ${resources})
set_property(SOURCE ${resources}/resources.rc APPEND PROPERTY OBJECT_DEPENDS ${TARVEL_ICON}
    ${resources}/application.manifest ${resources}/visual_styles.manifest)

# The program with its resources stays within 80 KiB; the build shows what each section takes.
add_custom_command(TARGET tarvel-sfx POST_BUILD
    COMMAND ${TARVEL_WRITE_DOS_PART} $<TARGET_FILE:tarvel-sfx>
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tarvel-sfx> -DBUDGET=81920
            -DOBJDUMP=${TARVEL_MINGW_PREFIX}-objdump
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckStubSize.cmake
    VERBATIM)
