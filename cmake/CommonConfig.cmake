# One interface target that carries the compile rules of every target in the tree.
add_library(trov_common INTERFACE)
target_compile_features(trov_common INTERFACE cxx_std_20)
target_compile_definitions(trov_common INTERFACE
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    TROV_VERSION="${PROJECT_VERSION}")
target_compile_options(trov_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(TROV_SANITIZE)
    target_compile_options(trov_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(trov_common INTERFACE -fsanitize=address,undefined)
endif()

# Every program and its data live in one program folder of the build tree, so a
# built program runs in place.
set(TROV_PROGRAM_DIR "${CMAKE_BINARY_DIR}/program")
file(MAKE_DIRECTORY "${TROV_PROGRAM_DIR}/Data" "${TROV_PROGRAM_DIR}/Doc")

# The main function of the test programs (sets the headless environment).
add_library(trov_test_main STATIC "${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp")
target_link_libraries(trov_test_main PUBLIC GTest::gtest Qt6::Core trov_base)

# trov_add_test(name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(trov_add_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE trov_common GTest::gtest trov_test_main ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    target_compile_definitions(${name} PRIVATE
        TROV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TROV_PROGRAM_DIR="${TROV_PROGRAM_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
