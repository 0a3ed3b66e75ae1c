# Run by CTest as it starts, once per Qt Test program: asks the built program for its test
# functions (-functions) and adds one test per function, <program>.<function>, which runs the
# program with that function's name. The list is kept beside the program and made again only
# when the program is newer. A program that cannot list its functions is added as one test, so
# that its failure shows instead of its cases going missing.
#
# In: VELTRANE_TEST_NAME, VELTRANE_TEST_EXECUTABLE, VELTRANE_TEST_WORKING_DIR,
#     VELTRANE_TEST_ENVIRONMENT, VELTRANE_TEST_INCLUDE_FILE (the file that includes this one),
#     VELTRANE_TEST_LIST_FILE.

if(NOT EXISTS "${VELTRANE_TEST_EXECUTABLE}")
    add_test("${VELTRANE_TEST_NAME}_NOT_BUILT" "${VELTRANE_TEST_NAME}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${VELTRANE_TEST_LIST_FILE}" OR
   NOT "${VELTRANE_TEST_LIST_FILE}" IS_NEWER_THAN "${VELTRANE_TEST_EXECUTABLE}" OR
   NOT "${VELTRANE_TEST_LIST_FILE}" IS_NEWER_THAN "${VELTRANE_TEST_INCLUDE_FILE}" OR
   NOT "${VELTRANE_TEST_LIST_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    execute_process(
        COMMAND "${VELTRANE_TEST_EXECUTABLE}" -functions
        WORKING_DIRECTORY "${VELTRANE_TEST_WORKING_DIR}"
        OUTPUT_VARIABLE _listing
        ERROR_VARIABLE _errors
        RESULT_VARIABLE _result
        TIMEOUT 120)
    set(_functions "")
    if(_result EQUAL 0)
        string(REPLACE "\n" ";" _lines "${_listing}")
        foreach(_line IN LISTS _lines)
            if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
                list(APPEND _functions "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endif()
    set(_script "")
    if(_functions)
        foreach(_function IN LISTS _functions)
            set(_test "${VELTRANE_TEST_NAME}.${_function}")
            string(APPEND _script "add_test([==[${_test}]==] [==[${VELTRANE_TEST_EXECUTABLE}]==] [==[${_function}]==])\n")
            string(APPEND _script "set_tests_properties([==[${_test}]==] PROPERTIES"
                                  " WORKING_DIRECTORY [==[${VELTRANE_TEST_WORKING_DIR}]==]"
                                  " ENVIRONMENT [==[${VELTRANE_TEST_ENVIRONMENT}]==])\n")
        endforeach()
    else()
        message(WARNING "${VELTRANE_TEST_NAME} did not list its test functions (${_result}):\n${_errors}"
                        "\nIt runs as one test.")
        string(APPEND _script "add_test([==[${VELTRANE_TEST_NAME}]==] [==[${VELTRANE_TEST_EXECUTABLE}]==])\n")
        string(APPEND _script "set_tests_properties([==[${VELTRANE_TEST_NAME}]==] PROPERTIES"
                              " WORKING_DIRECTORY [==[${VELTRANE_TEST_WORKING_DIR}]==]"
                              " ENVIRONMENT [==[${VELTRANE_TEST_ENVIRONMENT}]==])\n")
    endif()
    file(WRITE "${VELTRANE_TEST_LIST_FILE}" "${_script}")
endif()
include("${VELTRANE_TEST_LIST_FILE}")
