# Shared build settings of the project's own targets.

if(FENNICK_SANITIZE)
  set(fennick_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${fennick_san_flags})
  add_link_options(${fennick_san_flags})
endif()

# libFuzzer, for the fuzz targets of tests/fuzz (clang only; scripts/fuzz.sh builds with it). Every
# library is instrumented for coverage; only the targets link the fuzzer's main.
option(FENNICK_FUZZ "Build the fuzz targets with libFuzzer" OFF)
if(FENNICK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR FENNICK_SANITIZE)
    message(FATAL_ERROR "FENNICK_FUZZ needs clang and replaces FENNICK_SANITIZE")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the tests of code that runs on several threads; run by hand, not by test.sh.
option(FENNICK_TSAN "Build with ThreadSanitizer" OFF)
if(FENNICK_TSAN)
  if(FENNICK_SANITIZE)
    message(FATAL_ERROR "FENNICK_TSAN and FENNICK_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings for code written here; generated and third-party code does not call this.
function(fennick_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A static library of one source folder, with Qt's code generators on; OBJECT makes an object
# library instead (a module that others link as objects).
function(fennick_library target)
  cmake_parse_arguments(ARG "OBJECT" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_OBJECT)
    add_library(${target} OBJECT ${ARG_SOURCES})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
  endif()
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  fennick_warnings(${target})
endfunction()

set(FENNICK_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/xdg-runtime")
file(MAKE_DIRECTORY "${FENNICK_TEST_RUNTIME_DIR}")
file(CHMOD "${FENNICK_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The environment of every test: offscreen, a private runtime folder, sanitizers that stop at the first report.
function(fennick_test_environment test timeout)
  set(env
    QT_QPA_PLATFORM=offscreen
    XDG_RUNTIME_DIR=${FENNICK_TEST_RUNTIME_DIR}
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
endfunction()

# A Qt Test executable registered with CTest; it runs offscreen with a private runtime folder.
function(fennick_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
  fennick_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  fennick_test_environment(${name} ${ARG_TIMEOUT})
endfunction()

# The folder's sources, so that parallel work on one folder never edits the same list.
function(fennick_folder_sources out)
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One test per tst_*.cpp of the calling folder, each linked with LIBS and every fixture library.
function(fennick_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(support)
  foreach(lib fennick_testsupport_ofd fennick_testsupport_crypto fennick_testsupport_net fennick_testsupport_seal)
    if(TARGET ${lib})
      list(APPEND support ${lib})
    endif()
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  foreach(file ${tests})
    get_filename_component(name ${file} NAME_WE)
    # A test the folder already made with links of its own stays as it is.
    if(TARGET ${name})
      continue()
    endif()
    fennick_test(${name} SOURCES ${file} LIBS ${ARG_LIBS} ${support})
  endforeach()
endfunction()
