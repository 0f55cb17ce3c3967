include(GoogleTest)
find_package(GTest REQUIRED)

# One GoogleTest executable per subsystem folder. Every test runs offscreen, with HOME and the
# XDG folders inside the build tree, so that no test reads or writes the developer's own files.
function(tarnwick_add_test_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tarnwick_set_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock
        tarnwick_test_support Qt6::Test)
    set(home ${CMAKE_BINARY_DIR}/testhome/${name})
    file(MAKE_DIRECTORY ${home})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT 120
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;TARNWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARNWICK_TESTDATA_DIR=${CMAKE_SOURCE_DIR}/../shared/testdata"
    )
endfunction()
