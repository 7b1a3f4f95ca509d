# The program, tarvel-sfx, and the library of its layers, sfx_library, both made from every layer
# that the folders defined (cmake/Layers.cmake).

sfx_layers_of(library_layers EXCEPT entry)
add_library(sfx_library STATIC)
foreach(layer ${library_layers})
    target_sources(sfx_library PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_include_directories(sfx_library PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)

# What each object of the program counts for in the size report.
sfx_layers_of(program_layers)
set(program_objects)
set(part_options)
foreach(layer ${program_layers})
    list(APPEND program_objects $<TARGET_OBJECTS:${layer}_program>)
    get_target_property(part ${layer} TARVEL_PART)
    list(APPEND part_options --part "${layer}_program=${part}")
endforeach()
if(TARVEL_STATIC_PROGRAM)
    list(APPEND program_objects $<TARGET_OBJECTS:sfx_runtime>)
    list(APPEND part_options --part "sfx_runtime=runtime")
    get_filename_component(musl_folder ${TARVEL_MUSL_LIBC} DIRECTORY)
    get_filename_component(compiler_folder ${TARVEL_COMPILER_LIBRARY} DIRECTORY)
    list(APPEND part_options --files "${musl_folder}/=C library"
                             --files "${compiler_folder}/=compiler runtime")
endif()

# Links the program's objects into bin/NAME with its link map beside it, marks its RELRO region
# (tools/mark_relro) when it has its own layout, keeps the unstripped copy as NAME.unstripped, and
# strips NAME and drops its section table (the loader reads only the program headers; debuggers
# have the unstripped copy).
function(sfx_link_program name)
    add_executable(${name} ${program_objects})
    target_link_options(${name} PRIVATE ${TARVEL_PROGRAM_LINK_FLAGS} ${ARGN}
        -Wl,-Map=${CMAKE_BINARY_DIR}/bin/${name}.map)
    target_link_libraries(${name} PRIVATE ${TARVEL_PROGRAM_LIBRARIES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
        LINKER_LANGUAGE CXX)
    add_dependencies(${name} drop-section-table mark-relro)
    if(TARVEL_STATIC_PROGRAM)
        set(mark COMMAND mark-relro $<TARGET_FILE:${name}>)
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
            ${TARVEL_RUNTIME_FOLDER}/program.ld)
    else()
        set(mark)
    endif()
    add_custom_command(TARGET ${name} POST_BUILD
        ${mark}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> $<TARGET_FILE:${name}>.unstripped
        COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${name}>
        COMMAND drop-section-table $<TARGET_FILE:${name}>
        VERBATIM)
endfunction()

# The map of a link with link-time optimisation knows only the optimiser's own objects, not the
# parts; the report reads the map of the same objects linked without it.
if(TARVEL_PROGRAM_LTO)
    sfx_link_program(tarvel-sfx -flto=auto -Oz)
    sfx_link_program(tarvel-sfx-parts -fno-lto)
    set(parts_program tarvel-sfx-parts)
else()
    sfx_link_program(tarvel-sfx)
    set(parts_program tarvel-sfx)
endif()

# The program ships inside every self-extracting file: the build prints what each part takes and
# fails past the budget. The budget binds the shipped program, the static one that GCC builds;
# the sizes of another build's program (clang's, without link-time optimisation; the sanitizer
# build's instrumented one) are only shown.
set(TARVEL_SIZE_BUDGET 114688)
if(TARVEL_STATIC_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(budget ${TARVEL_SIZE_BUDGET})
else()
    set(budget 0)
endif()
set(report size-report --program $<TARGET_FILE:tarvel-sfx> --budget ${budget}
    --parts-program $<TARGET_FILE:${parts_program}>
    --parts-unstripped $<TARGET_FILE:${parts_program}>.unstripped
    --map ${CMAKE_BINARY_DIR}/bin/${parts_program}.map ${part_options})
add_custom_target(tarvel-sfx-size ALL COMMAND ${report} DEPENDS tarvel-sfx ${parts_program}
    size-report VERBATIM)
# Every object's share, largest first: cmake --build build --target tarvel-sfx-size-detail
add_custom_target(tarvel-sfx-size-detail COMMAND ${report} --detail
    DEPENDS tarvel-sfx ${parts_program} size-report VERBATIM)
