# Common settings for every target of the project.
function(ostrel_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  # GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O3
  # (fixed in GCC 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(OSTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(OSTREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# ostrel_library(name [QT] DEPS ...): a static library of every .cpp in the calling folder.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES OR "SOURCES" IN_LIST ARGN)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    # Nothing to compile yet: a header-only library.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  ostrel_target_options(${name})
endfunction()

# ostrel_test(name DEPS ...): one GoogleTest binary of every *_test.cpp in the calling folder.
function(ostrel_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    OSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    OSTREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    OSTREL_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  ostrel_target_options(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "OSTREL_PLUGIN_PATH=${OSTREL_PLUGIN_OUTPUT_DIR}")
endfunction()


# The command-line checker takes mimalloc where it is installed: a check builds a large tree of
# small nodes, which mimalloc serves faster than glibc and in less memory, and its workers
# allocate side by side. Not with the sanitizers, which bring their own allocator.
function(ostrel_fast_allocator target)
  if(OSTREL_SANITIZE OR NOT OSTREL_FAST_ALLOCATOR)
    return()
  endif()
  find_package(mimalloc QUIET)
  if(TARGET mimalloc)
    target_link_libraries(${target} PRIVATE mimalloc)
    target_compile_definitions(${target} PRIVATE OSTREL_WITH_MIMALLOC)
  endif()
endfunction()
