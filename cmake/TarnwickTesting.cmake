include(GoogleTest)
find_package(GTest REQUIRED)

# How long one test may run before CTest stops it: a bound for a test that hangs, far above what
# the slowest takes on a machine whose every core is busy with other work, which stretches the
# heaviest (decoding large photos, killing migrations) to a minute and more. The sanitize preset
# raises it further: instrumented code runs several times slower, and a slow test is not a
# failing one.
set(TARNWICK_TEST_TIMEOUT 300 CACHE STRING "Seconds one test may run before CTest stops it")

# One GoogleTest executable per subsystem folder. The shared main (tests/support) gives each
# executable its own HOME and XDG folders inside the build tree.
function(tarnwick_add_test_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tarnwick_set_warnings(${name})
    tarnwick_precompile_headers(${name} TESTS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock
        tarnwick_test_support Qt6::Test)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${TARNWICK_TEST_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen
    )
endfunction()

# The fixtures that the test programs of several folders share, one library per folder of
# tests/support/, declared like a module (cmake/TarnwickModule.cmake):
#
#   tarnwick_add_test_support(NAME rules
#       USES rules
#       SUPPORT platform
#       SOURCES accountsfixture.cpp accountsfixture.h ...)
#
# NAME is the folder, named after the lowest module that has everything its fixtures use, so
# that a fixture needing only the model is not tied to the windows. USES names the modules the
# fixtures use, SUPPORT the other support folders, LIBRARIES outside libraries. The library is
# tarnwick_test_<NAME>, linked by the test programs that need it; they include its headers as
# <support/NAME/file.h>. A folder of headers only gives an interface library.
function(tarnwick_add_test_support)
    cmake_parse_arguments(ARG "" "NAME" "USES;SUPPORT;LIBRARIES;SOURCES" ${ARGN})
    set(target tarnwick_test_${ARG_NAME})
    set(uses)
    foreach(use IN LISTS ARG_USES)
        tarnwick_module_target(used ${use})
        list(APPEND uses ${used})
    endforeach()
    foreach(support IN LISTS ARG_SUPPORT)
        list(APPEND uses tarnwick_test_${support})
    endforeach()
    set(compiled ${ARG_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(compiled)
        add_library(${target} STATIC ${ARG_SOURCES})
        tarnwick_set_warnings(${target})
        tarnwick_precompile_headers(${target} TESTS)
        target_link_libraries(${target} PUBLIC ${uses} ${ARG_LIBRARIES} tarnwick_test_support
            GTest::gtest)
    else()
        add_library(${target} INTERFACE ${ARG_SOURCES})
        target_link_libraries(${target} INTERFACE ${uses} ${ARG_LIBRARIES} tarnwick_test_support)
    endif()
endfunction()
