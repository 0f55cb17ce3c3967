include(GoogleTest)
find_package(GTest REQUIRED)

# How long one test may run before CTest stops it. The sanitize preset raises it: instrumented
# code runs several times slower, and a slow test is not a failing one.
set(TARNWICK_TEST_TIMEOUT 120 CACHE STRING "Seconds one test may run before CTest stops it")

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
