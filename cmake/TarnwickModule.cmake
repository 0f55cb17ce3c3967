# One folder, one library. Each source folder declares its library in one call:
#
#   tarnwick_add_module(NAME rules
#       USES platform yorvel model resources
#       LIBRARIES Qt6::Core
#       SOURCES amountformatter.cpp amountformatter.h ...)
#
# USES names the folders the module may include and link, exactly as its README's "What it may
# use" lists them; the module may also use what those use, and nothing else. The test
# LayersPointDown (scripts/check-layers) reads the lists this function writes and fails on an
# include into a folder outside that closure, and on a README whose list differs from USES.
# LIBRARIES are outside libraries the module's headers need; PRIVATE_LIBRARIES those only its
# sources need.
#
# A module is a static library named tarnwick_<folder>, unless it is SHARED (the libraries the
# program ships apart: platform, yorvel, phonlink, mintrel). A SHARED module exports only what it
# marks with its generated export macro; with OBJECTS its code is also kept as an object library,
# <target>_objects, so that its tests can reach the types it does not export.

# The target that holds the folder `name`.
function(tarnwick_module_target result name)
    if(name STREQUAL "yorvel" OR name STREQUAL "phonlink" OR name STREQUAL "mintrel")
        set(${result} ${name} PARENT_SCOPE)
    else()
        set(${result} tarnwick_${name} PARENT_SCOPE)
    endif()
endfunction()

function(tarnwick_add_module)
    cmake_parse_arguments(ARG "SHARED;OBJECTS" "NAME"
        "USES;LIBRARIES;PRIVATE_LIBRARIES;SOURCES" ${ARGN})
    tarnwick_module_target(target ${ARG_NAME})
    set(uses)
    foreach(use IN LISTS ARG_USES)
        tarnwick_module_target(used ${use})
        list(APPEND uses ${used})
    endforeach()

    if(ARG_SHARED AND ARG_OBJECTS)
        # The code compiles once, as objects that both the library and the tests take.
        set(code ${target}_objects)
        add_library(${code} OBJECT ${ARG_SOURCES})
        target_compile_definitions(${code} PRIVATE ${target}_EXPORTS)
        add_library(${target} SHARED)
        target_link_libraries(${target} PRIVATE ${code})
        target_link_libraries(${code} PUBLIC ${uses} ${ARG_LIBRARIES}
            PRIVATE ${ARG_PRIVATE_LIBRARIES})
        target_include_directories(${code} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
        set(compiled ${code} ${target})
    elseif(ARG_SHARED)
        add_library(${target} SHARED ${ARG_SOURCES})
        set(code ${target})
        set(compiled ${target})
    else()
        add_library(${target} STATIC ${ARG_SOURCES})
        set(code ${target})
        set(compiled ${target})
    endif()
    if(ARG_SHARED)
        generate_export_header(${target} BASE_NAME ${target})
        # Installed beside the program (cmake/TarnwickInstall.cmake).
        set_property(GLOBAL APPEND PROPERTY TARNWICK_SHARED_MODULES ${target})
    endif()
    foreach(each IN LISTS compiled)
        tarnwick_set_warnings(${each})
    endforeach()
    if("Qt6::Widgets" IN_LIST ARG_LIBRARIES)
        tarnwick_precompile_headers(${code} WIDGETS)
    else()
        tarnwick_precompile_headers(${code})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${target} PUBLIC ${uses} ${ARG_LIBRARIES}
        PRIVATE ${ARG_PRIVATE_LIBRARIES})
    set_target_properties(${target} PROPERTIES TARNWICK_MODULE ${ARG_NAME}
        TARNWICK_USES "${ARG_USES}")

    # What the include check reads: the module's name, its folder, the folders it may use, the
    # outside libraries it links, its files.
    set(listing ${CMAKE_BINARY_DIR}/modules/${ARG_NAME}.txt)
    file(GENERATE OUTPUT ${listing} CONTENT
"${ARG_NAME}
${CMAKE_CURRENT_SOURCE_DIR}
${ARG_USES}
${ARG_LIBRARIES} ${ARG_PRIVATE_LIBRARIES}
$<JOIN:$<TARGET_PROPERTY:${code},SOURCES>,\n>
")
    set_property(GLOBAL APPEND PROPERTY TARNWICK_MODULE_LISTINGS ${listing})
endfunction()
