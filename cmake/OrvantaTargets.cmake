# Helpers that turn a source folder into a library target and a test folder into a test executable.
# Sources are globbed with CONFIGURE_DEPENDS so that adding a file needs no edit of a CMakeLists.txt.

# orvanta_module(<target> <folder> [DEPS <targets>...])
# Always a static library, so that the font-data folders may depend on each other in a cycle
# (CMake allows cycles among static libraries); a folder without sources yet gets an empty unit.
function(orvanta_module target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.c")
  if(NOT _srcs)
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    if(NOT EXISTS "${_empty}")
      file(WRITE "${_empty}" "// no sources yet\n")
    endif()
    set(_srcs "${_empty}")
  endif()
  add_library(${target} STATIC ${_srcs})
  target_compile_options(${target} PRIVATE ${ORVANTA_WARNINGS})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${target} PUBLIC ORVANTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  # The folders depend on each other in a cycle; repeat the cycle on the link line often enough
  # that every symbol resolves whatever order the objects are pulled in.
  set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 8)
endfunction()

# orvanta_tests(<name> <folder> LIBS <targets>... [LABELS <labels>...])
# Every *_test.cpp of the folder goes into one GoogleTest executable whose cases CTest discovers;
# the labels let a tree that builds only some executables run only theirs (ctest -L).
function(orvanta_tests name folder)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${folder}/*_test.cpp" "${folder}/*_helpers.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    ORVANTA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORVANTA_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
    ORVANTA_PYTHON="/usr/bin/python3"
    ORVANTA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The library finds its reference data beside the build tree's programs.
  if(TARGET orvanta_data)
    add_dependencies(${name} orvanta_data)
  endif()
  # Labels go before the environment: the discovery hands the properties on as one flat list, in
  # which the environment's two entries take two places and shift every property after them.
  set(_labels)
  if(ARG_LABELS)
    set(_labels LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${_labels} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
               TIMEOUT 300)
endfunction()
