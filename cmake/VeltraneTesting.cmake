# veltrane_add_test(NAME name SOURCES ... [LIBS ...] [GUI] [GTEST])
# Every case becomes a CTest test of its own, named <program>.<case>, so that one failing case
# can be run alone: the GoogleTest cases (GTEST, or a program with its own main linking
# GTest::gtest) and the Qt Test functions of every other program. The cases are listed when
# CTest starts, from the built program, so a rebuild never needs a reconfigure. With
# VELTRANE_TEST_EACH_CASE off, each program is one test instead, named after it.
# A test program started by hand finds the source tree and its build by itself, and the GUI
# tests run on the offscreen platform so they need no display (tests/TestEnvironment.cpp).
# Every test finds the archive reader, veltrane-unpack, through VELTRANE_UNPACK: a test program is
# not built beside it, as the programs are (a build without archives has no reader).
include(GoogleTest)

set(_veltrane_qttest_script "${CMAKE_CURRENT_LIST_DIR}/QtTestDiscovery.cmake")

function(veltrane_add_test)
    cmake_parse_arguments(T "GUI;GTEST" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestEnvironment.cpp)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
    # Test sources that hold cases of a reader a build may leave out compile them only with it.
    target_compile_definitions(${T_NAME} PRIVATE VELTRANE_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                 VELTRANE_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                                 VELTRANE_WITH_ARCHIVES=$<BOOL:${VELTRANE_WITH_ARCHIVES}>
                                                 VELTRANE_WITH_CONTAINERS=$<BOOL:${VELTRANE_WITH_CONTAINERS}>)
    if(T_GUI)
        target_compile_definitions(${T_NAME} PRIVATE VELTRANE_TEST_OFFSCREEN)
    endif()
    if(T_GTEST)
        find_package(GTest REQUIRED)
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main)
    endif()
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # A test's own sources are cases and fixtures, whose speed does not matter: optimizing their
    # large case bodies took two thirds of the build's time (three quarters under the sanitizers,
    # which instrument them just as well unoptimized). What they test, the libraries, keeps the
    # build's own level.
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${T_NAME} PRIVATE -O0)
    endif()
    set(_env "VELTRANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VELTRANE_BINARY_DIR=${CMAKE_BINARY_DIR}")
    if(VELTRANE_WITH_ARCHIVES)
        target_compile_definitions(${T_NAME} PRIVATE VELTRANE_TEST_UNPACK="$<TARGET_FILE:veltrane-unpack>")
        list(APPEND _env "VELTRANE_UNPACK=$<TARGET_FILE:veltrane-unpack>")
        add_dependencies(${T_NAME} veltrane-unpack)
    endif()
    if(T_GUI)
        list(APPEND _env "QT_QPA_PLATFORM=offscreen")
    endif()

    set(_base "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}")
    if(NOT VELTRANE_TEST_EACH_CASE)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_env}")
    elseif(T_GTEST OR "GTest::gtest" IN_LIST T_LIBS)
        # The module passes PROPERTIES on as a flat list, which would split ENVIRONMENT at its
        # semicolons; an include of our own puts it on every listed case.
        gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." TEST_LIST ${T_NAME}_CASES
                             NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
        file(GENERATE OUTPUT "${_base}_environment.cmake"
             CONTENT "if(${T_NAME}_CASES)\n  set_tests_properties(\${${T_NAME}_CASES} PROPERTIES ENVIRONMENT [==[${_env}]==])\nendif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_environment.cmake")
    else()
        file(GENERATE OUTPUT "${_base}_qttests.cmake"
             CONTENT "set(VELTRANE_TEST_NAME [==[${T_NAME}]==])
set(VELTRANE_TEST_EXECUTABLE [==[$<TARGET_FILE:${T_NAME}>]==])
set(VELTRANE_TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VELTRANE_TEST_ENVIRONMENT [==[${_env}]==])
set(VELTRANE_TEST_INCLUDE_FILE [==[${_base}_qttests.cmake]==])
set(VELTRANE_TEST_LIST_FILE [==[${_base}_qtcases.cmake]==])
include([==[${_veltrane_qttest_script}]==])
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_qttests.cmake")
    endif()
endfunction()
