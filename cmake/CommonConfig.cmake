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

# trov_add_test(name [MAIN qt|widgets] [LOCK resource] SOURCES ... LIBS ...): one GoogleTest
# executable registered with CTest, linked with the shared test fixtures (tests/support).
# MAIN picks the main function: GoogleTest alone (the default), inside a Qt application (qt:
# event loops, timers, sockets) or inside a widget application (widgets: windows, headless).
# LOCK keeps its tests from running at the same time as other tests holding that lock.
function(trov_add_test name)
    cmake_parse_arguments(T "" "MAIN;LOCK" "SOURCES;LIBS" ${ARGN})
    if(NOT T_MAIN)
        set(main trov_test_main)
    elseif(T_MAIN STREQUAL "qt")
        set(main trov_test_qt_main)
    elseif(T_MAIN STREQUAL "widgets")
        set(main trov_test_widgets_main)
    else()
        message(FATAL_ERROR "trov_add_test(${name}): unknown MAIN ${T_MAIN}")
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE trov_common GTest::gtest ${main} trov_test_support ${T_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
    target_compile_definitions(${name} PRIVATE
        TROV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TROV_PROGRAM_DIR="${TROV_PROGRAM_DIR}")
    # No test meets a PDF helper left running by another: the tests of the helper start
    # their own, in a runtime folder of their own.
    if(T_LOCK)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK ${T_LOCK}
            ENVIRONMENT TROV_PDF_HELPER=0)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT TROV_PDF_HELPER=0)
    endif()
endfunction()
