# tarvel-sfx.exe, the Windows program, built by the same build when the MinGW-w64 cross compiler
# is installed.
#
# One CMake build tree has one compiler, so the Windows program is a second configure of this
# source tree with the MinGW toolchain (WindowsBuild.cmake), driven from this build as an external
# project: `cmake --build` builds both, the host tools that the Windows build runs (the message
# table's packer, the DOS part's writer) and the icon are made once here, and the program lands in bin/ beside
# the builder, where `tarvel-sfx-make --target windows` finds it.
#
# The sanitizer build leaves it out: the Windows program is never instrumented, so its tests
# would only repeat those of the ordinary build.
if(TARVEL_SANITIZE)
    return()
endif()
find_program(TARVEL_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT TARVEL_MINGW_CXX)
    message(STATUS "tarvel-sfx.exe: not built (no x86_64-w64-mingw32-g++; tools/install-deps installs it)")
    return()
endif()

# Writes the DOS part into the linked program.
add_executable(write-dos-part ${CMAKE_SOURCE_DIR}/platform/windows/dos_part/write_dos_part.cpp)

# The program's icon, drawn by tools/icon.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(icon_generator ${CMAKE_SOURCE_DIR}/tools/icon/generate_icon.py)
set(icon ${CMAKE_BINARY_DIR}/generated/windows/tarvel-sfx.ico)
add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/windows
    COMMAND Python3::Interpreter ${icon_generator} ${icon}
    DEPENDS ${icon_generator}
    COMMENT "Drawing the Windows program's icon"
    VERBATIM)
add_custom_target(tarvel-sfx-icon DEPENDS ${icon})

include(ExternalProject)
ExternalProject_Add(tarvel-sfx-exe
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/platform/windows/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DTARVEL_MESSAGE_TABLE_TOOL=$<TARGET_FILE:generate_message_table>
        -DTARVEL_WRITE_DOS_PART=$<TARGET_FILE:write-dos-part>
        -DTARVEL_ICON=${icon}
        -DTARVEL_OUTPUT_DIR=${CMAKE_BINARY_DIR}/bin
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS generate_message_table write-dos-part tarvel-sfx-icon)
