# The program, tarvel-sfx, and the library of its layers, sfx_library, both made from every layer
# that the folders defined (cmake/Layers.cmake).
#
# The build strips the program and fails when it outgrows its budget: it is shipped inside every
# self-extracting file, and everything in front of the archive must stay within 65534 bytes.

sfx_layers_of(library_layers EXCEPT entry)
add_library(sfx_library STATIC)
foreach(layer ${library_layers})
    target_sources(sfx_library PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_include_directories(sfx_library PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)

sfx_layers_of(program_layers)
add_executable(tarvel-sfx)
foreach(layer ${program_layers})
    target_sources(tarvel-sfx PRIVATE $<TARGET_OBJECTS:${layer}_program>)
endforeach()
target_link_options(tarvel-sfx PRIVATE ${TARVEL_PROGRAM_LINK_FLAGS})
set_target_properties(tarvel-sfx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    LINKER_LANGUAGE CXX)

add_dependencies(tarvel-sfx drop-section-table)

set(TARVEL_SIZE_BUDGET 98304)
add_custom_command(TARGET tarvel-sfx POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarvel-sfx> $<TARGET_FILE:tarvel-sfx>.unstripped
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:tarvel-sfx>
    COMMAND drop-section-table $<TARGET_FILE:tarvel-sfx>
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tarvel-sfx> -DBUDGET=${TARVEL_SIZE_BUDGET}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckStubSize.cmake
    VERBATIM)
