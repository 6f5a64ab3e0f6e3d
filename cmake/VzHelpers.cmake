# Helpers shared by every folder: test programs, fuzz targets, benchmarks.

set(VZ_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/testbin)
set(VZ_RUN_TEST ${CMAKE_SOURCE_DIR}/cmake/run-test.sh)

# vz_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...] [WRAPPER script])
# A QtTest program run headless with a private HOME (see run-test.sh); a
# wrapper script, given the program and its arguments, may run it elsewhere
# (on a virtual X display).
function(vz_add_test name)
    if(NOT VZ_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "TIMEOUT;WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
    target_compile_definitions(${name} PRIVATE
        VZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        VZ_BIN_DIR="${VZ_BIN_DIR}"
        VZ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VZ_TEST_BIN_DIR})
    add_test(NAME ${name} COMMAND ${VZ_RUN_TEST} ${T_WRAPPER} $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# vz_add_script_test(<name> COMMAND ... [TIMEOUT s])
# A test that runs a script or program with the same headless environment.
function(vz_add_script_test name)
    if(NOT VZ_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "TIMEOUT" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${VZ_RUN_TEST} ${T_COMMAND})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# vz_add_fuzz(<name> SOURCES ... [LIBS ...] CORPUS <dir>)
# The sources define LLVMFuzzerTestOneInput (and optionally LLVMFuzzerInitialize).
# With VZ_FUZZ (clang) this builds the libFuzzer program fuzz_<name>; in the
# ordinary test build it builds fuzzreplay_<name>, which ctest runs over the
# seed corpus through the same entry point.
function(vz_add_fuzz name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(VZ_FUZZ)
        add_executable(fuzz_${name} ${F_SOURCES})
        target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
        set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        set_property(GLOBAL APPEND PROPERTY VZ_FUZZ_CORPORA "${name}=${F_CORPUS}")
    elseif(VZ_TESTS)
        add_executable(fuzzreplay_${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
        target_link_libraries(fuzzreplay_${name} PRIVATE ${F_LIBS})
        target_include_directories(fuzzreplay_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
        set_target_properties(fuzzreplay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VZ_TEST_BIN_DIR})
        add_test(NAME fuzzreplay_${name} COMMAND ${VZ_RUN_TEST} $<TARGET_FILE:fuzzreplay_${name}> ${F_CORPUS})
        set_tests_properties(fuzzreplay_${name} PROPERTIES TIMEOUT 300)
    endif()
endfunction()

# vz_add_benchmark(<name> SOURCES ... [LIBS ...]): a program that prints its
# figures; benchmarks/common holds what several benchmarks share.
function(vz_add_benchmark name)
    if(NOT VZ_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/benchmarks/common)
    target_compile_definitions(${name} PRIVATE VZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VZ_BIN_DIR="${VZ_BIN_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchbin)
endfunction()

# vz_auto_tests(LIBS ... [EXTRA_SOURCES ...]): in a tests/<folder>, every
# tst_<name>.cpp becomes the test program tst_<name>, and every
# fuzz_<name>.cpp the fuzz target <name> with its seed corpus in corpus/<name>.
function(vz_auto_tests)
    cmake_parse_arguments(A "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(src ${tests})
        get_filename_component(name ${src} NAME_WE)
        vz_add_test(${name} SOURCES ${src} ${A_EXTRA_SOURCES} LIBS ${A_LIBS})
    endforeach()
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
    foreach(src ${fuzzers})
        get_filename_component(name ${src} NAME_WE)
        string(REGEX REPLACE "^fuzz_" "" name ${name})
        vz_add_fuzz(${name} SOURCES ${src} LIBS ${A_LIBS} CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    endforeach()
endfunction()

# Fails the configuration when one of `targets` reaches `forbidden` through
# its link libraries, directly or through any library it links: keeps the
# engines free of widgets, as the README's table of libraries says.
function(vz_forbid_links forbidden)
    foreach(top IN LISTS ARGN)
        set(seen "")
        set(queue ${top})
        while(queue)
            list(POP_FRONT queue t)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
            if(t IN_LIST seen OR NOT TARGET ${t})
                continue()
            endif()
            list(APPEND seen ${t})
            if(t STREQUAL forbidden)
                message(FATAL_ERROR "${top} links ${forbidden}, which it must not")
            endif()
            get_target_property(direct ${t} LINK_LIBRARIES)
            get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
            foreach(l IN LISTS direct interface)
                if(l)
                    list(APPEND queue ${l})
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()
