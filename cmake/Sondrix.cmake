# sondrix_whole_run(TARGET): besides each of its tests in a process of its
# own, the test program runs whole with its tests in a new order each time
# (the seed is in the output), so that a test that leans on what another
# left behind fails. Started first: they are the longest.
function(sondrix_whole_run target)
  add_test(NAME ${target}.WholeShuffled
    COMMAND ${target} --gtest_shuffle --gtest_random_seed=0
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target}.WholeShuffled PROPERTIES
    ENVIRONMENT "SONDRIX_BIN=$<TARGET_FILE:sondrix>" LABELS whole COST 10000)
endfunction()

# sondrix_library(NAME DEPS lib... [EXCLUDE file.cc...]): one library per
# subsystem folder, made of every .cc in the folder except main.cc and the
# files EXCLUDE names (which the folder builds into libraries of its own).
# A folder with no sources yet is an interface library so that dependents
# link either way.
function(sondrix_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cc$")
  list(TRANSFORM ARG_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${ARG_EXCLUDE})
  endif()
  if(srcs)
    add_library(sondrix_${name} STATIC ${srcs})
    target_include_directories(sondrix_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(sondrix_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(sondrix_${name} INTERFACE)
    target_include_directories(sondrix_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(sondrix_${name} INTERFACE ${ARG_DEPS})
  endif()
  # Tests of the folder: every .cc under tests/, one executable. Tests that
  # run the whole program add a dependency on the sondrix target themselves.
  if(SONDRIX_TESTS)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cc)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE sondrix_${name} sondrix_testsupport sondrix_test_guard GTest::gtest GTest::gtest_main GTest::gmock)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "SONDRIX_BIN=$<TARGET_FILE:sondrix>;SONDRIX_SRC=${PROJECT_SOURCE_DIR}")
      sondrix_whole_run(${name}_tests)
    endif()
  endif()
endfunction()

# sondrix_test_group(NAME GROUP): the tests in NAME's tests/GROUP/ folder as
# their own executable NAME_GROUP_tests, with the folder's shared test code
# in tests/common/.
function(sondrix_test_group name group)
  if(NOT SONDRIX_TESTS)
    return()
  endif()
  file(GLOB tsrcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/${group}/*.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/common/*.cc)
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${name}_${group}_tests ${tsrcs})
  target_link_libraries(${name}_${group}_tests PRIVATE sondrix_${name} sondrix_testsupport sondrix_test_guard GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}_${group}_tests DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "SONDRIX_BIN=$<TARGET_FILE:sondrix>;SONDRIX_SRC=${PROJECT_SOURCE_DIR}")
  sondrix_whole_run(${name}_${group}_tests)
endfunction()

# sondrix_test_program(LIB PROGRAM SOURCE MACRO): a small program of LIB's
# tests (built only with the tests) that they run in a terminal; its path
# reaches LIB_tests as the macro MACRO.
function(sondrix_test_program lib program source macro)
  if(NOT SONDRIX_TESTS)
    return()
  endif()
  add_executable(${program} ${source})
  # The test seams of tests/quick/, for the program to install what suits it.
  target_link_libraries(${program} PRIVATE sondrix_${lib} sondrix_quickseams)
  if(TARGET ${lib}_tests)
    add_dependencies(${lib}_tests ${program})
    target_compile_definitions(${lib}_tests PRIVATE ${macro}="$<TARGET_FILE:${program}>")
  endif()
endfunction()
