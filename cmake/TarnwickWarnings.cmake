# CI builds treat warnings as errors. The choice is kept in the cache, so that a re-run of CMake
# during a build without CI in its environment does not quietly drop it.
if(NOT DEFINED TARNWICK_WARNINGS_AS_ERRORS)
    if("$ENV{CI}" STREQUAL "true")
        set(errors ON)
    else()
        set(errors OFF)
    endif()
    set(TARNWICK_WARNINGS_AS_ERRORS ${errors} CACHE BOOL "Treat compiler warnings as errors")
endif()

# Warnings and Qt defines that every target of ours shares.
function(tarnwick_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
        -Wsuggest-override -Wzero-as-null-pointer-constant -Wold-style-cast)
    if(TARNWICK_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # A unity build includes each source into its batch, and GCC then takes a test fixture in an
    # anonymous namespace for one declared in a header. Builds file by file keep the warning.
    if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS QT_NO_FOREACH
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

