# Helpers shared by every module.

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # "omp simd" is a request: under the fuzz build's sanitizers clang may not
    # vectorise such a loop, which changes nothing the loop computes.
    target_compile_options(${target} PRIVATE -Wno-pass-failed)
  endif()
  if(VELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Each library and test program compiles the common headers once
# (cmake/pch); their parse was most of the build's time.
option(VELMORA_PCH "Precompile the common headers of each target" ON)
function(velmora_precompile target header)
  if(VELMORA_PCH)
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${header}>")
  endif()
endfunction()

# velmora_module(name [SHARED] [SUBDIRS dirs...] [DEPS targets...] [PRIVATE_DEPS targets...])
# One static library per folder under src/, built from every source in it
# and in the listed subfolders (a big module's parts). SHARED makes it
# libvelmora_<name>.so in bin/, for a module whose process-wide state must
# exist once however many of our libraries a program loads.
function(velmora_module name)
  cmake_parse_arguments(M "SHARED" "" "SUBDIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub ${M_SUBDIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(M_SHARED)
    add_library(${name} SHARED ${sources})
    # Beside the programs, so a library that is itself loaded from bin/
    # finds it there too.
    set_target_properties(${name} PROPERTIES
      OUTPUT_NAME velmora_${name}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
      INSTALL_RPATH "$ORIGIN")
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES VELMORA_MODULE ON)
  velmora_warnings(${name})
  # Defined further down: it need only exist once a folder calls this.
  velmora_unity(${name})
  if(VELMORA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Chosen once the folder has set the library up whole.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL velmora_share_library_pch [[${name}]])")
  else()
    velmora_precompile(${name} Common.h)
  endif()
endfunction()

# The libraries share their precompiled headers: the libraries that are
# compiled alike take the header of one host target made for them.  A
# header made apart for each library cost more than it saved in most of
# them (those of one to three batches).  Alike means the same options and
# definitions, their own and those that what they link brings.  GCC refuses
# a header made under other macros (any macro defined then must be defined
# alike); -Winvalid-pch makes that an error, so a library that comes to
# differ is seen at once.
# velmora_usage(out items...): the definitions and options that linking the
# items brings.  A library of ours says what it brings (VELMORA_USAGE, set
# in its own folder, where all it links is known).
function(velmora_usage out)
  set(found)
  set(pending ${ARGN})
  set(done)
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST done OR item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "^::@")
      continue()
    endif()
    list(APPEND done ${item})
    if(TARGET ${item})
      get_target_property(brings ${item} VELMORA_USAGE)
      if(brings)
        list(APPEND found ${brings})
        continue()
      endif()
      foreach(prop INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
        get_target_property(v ${item} ${prop})
        if(v)
          list(APPEND found ${v})
        endif()
      endforeach()
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND pending ${next})
      endif()
    elseif(item MATCHES "::")
      # Another folder's imported target: its name says what it brings.
      list(APPEND found ${item})
    endif()
  endwhile()
  set(kept ${found})
  list(REMOVE_DUPLICATES kept)
  list(SORT kept)
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

function(velmora_share_library_pch lib)
  get_target_property(public ${lib} INTERFACE_LINK_LIBRARIES)
  velmora_usage(brings ${public})
  if(NOT brings)
    set(brings "-")
  endif()
  set_target_properties(${lib} PROPERTIES VELMORA_USAGE "${brings}")
  get_target_property(links ${lib} LINK_LIBRARIES)
  velmora_usage(usage ${links})
  get_target_property(own_defs ${lib} COMPILE_DEFINITIONS)
  get_target_property(own_opts ${lib} COMPILE_OPTIONS)
  if(NOT own_defs)
    set(own_defs)
  endif()
  if(NOT own_opts)
    set(own_opts)
  endif()
  # Warnings change nothing the header holds.
  list(FILTER own_opts EXCLUDE REGEX "^-W")
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    # The definition CMake gives a shared library's own sources.
    list(APPEND own_defs "${lib}_EXPORTS")
  endif()
  string(SHA1 key "${usage}|${own_defs}|${own_opts}")
  string(SUBSTRING ${key} 0 12 key)
  set(host velmora_libpch_${key})
  if(NOT TARGET ${host})
    add_library(${host} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/Host.cpp)
    target_link_libraries(${host} PRIVATE ${links})
    target_compile_definitions(${host} PRIVATE ${own_defs})
    target_compile_options(${host} PRIVATE ${own_opts})
    velmora_warnings(${host})
    velmora_precompile(${host} Common.h)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_PCH_HOSTS "${host}:${lib}")
  target_precompile_headers(${lib} REUSE_FROM ${host})
  target_compile_options(${lib} PRIVATE -Winvalid-pch)
endfunction()

# What every test program is built with. The same for all of them, so that
# they can share one precompiled header (GCC takes one only where the macros
# it looked at are set as when it was made): each links the same Qt modules
# and OpenMP, and the two test-data folder macros of Qt's test library,
# which differ by folder and which no test reads, are dropped.  The tests'
# own code is optimised less than the libraries it tests: it is a quarter of
# the build's time and little of the tests'.
function(velmora_test_flags exe)
  target_link_libraries(${exe} PRIVATE Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Test OpenMP::OpenMP_CXX
                        GTest::gtest GTest::gmock)
  target_compile_options(${exe} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR
                         $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# The programs the build runs (artwork, the test programs listing their
# tests) keep their settings, logs and decoding folders in a home of the
# build tree's own, not in the builder's: cmake -E env with these before
# the program.
set(VELMORA_BUILD_HOME ${CMAKE_BINARY_DIR}/build-home)
file(MAKE_DIRECTORY ${VELMORA_BUILD_HOME}/config ${VELMORA_BUILD_HOME}/data ${VELMORA_BUILD_HOME}/state
     ${VELMORA_BUILD_HOME}/cache)
set(VELMORA_BUILD_STEP_ENV XDG_CONFIG_HOME=${VELMORA_BUILD_HOME}/config XDG_DATA_HOME=${VELMORA_BUILD_HOME}/data
    XDG_STATE_HOME=${VELMORA_BUILD_HOME}/state XDG_CACHE_HOME=${VELMORA_BUILD_HOME}/cache)

# The libraries and test programs compile a batch of their sources at a
# time (CMake's unity build): each batch parses the headers and makes the
# inline code they share once.  So that any batch builds, and a call in one
# source never finds another's helper, a source's own helpers have names no
# other source of its library or test folder uses; a source that cannot
# share a batch (system headers whose macros leak) is marked
# SKIP_UNITY_BUILD_INCLUSION.
option(VELMORA_UNITY "Compile the libraries' and test programs' sources in batches" OFF)
set(VELMORA_UNITY_BATCH 16 CACHE STRING "Sources per batch of VELMORA_UNITY")
function(velmora_unity target)
  if(VELMORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
    # A type of a file's own namespace, as a base or member of one that
    # gtest or another file's header declares, is no risk in a batch
    # either; GCC warns of it in every source a batch includes.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# ctest's tests of a test program: one for each of its tests, or under
# VELMORA_TESTS_BY_SUITE one for each suite, the suite's tests run in one
# process.  A start of a test program was most of the time of the tests
# (two thirds of the plain suite's processor time, more under the
# sanitizers); a suite still runs alone, beside the other suites.
option(VELMORA_TESTS_BY_SUITE "One ctest test per GoogleTest suite" OFF)
# velmora_discover_tests(exe [LABEL label])
function(velmora_discover_tests exe)
  cmake_parse_arguments(D "" "LABEL" "" ${ARGN})
  if(NOT VELMORA_TESTS_BY_SUITE)
    set(properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    if(D_LABEL)
      list(APPEND properties LABELS ${D_LABEL})
    endif()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
    return()
  endif()
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ${VELMORA_BUILD_STEP_ENV}
            ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${exe}> -D OUT=${ctest_file} -D TIMEOUT=120
            -D LABEL=${D_LABEL} -P ${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake
    VERBATIM)
endfunction()

# The tests this folder declares with add_test (its desktop runs) learn
# from VELMORA_SANITIZED_TREE that its programs run under a sanitizer,
# several times slower: a bound on how long a step takes that such a tree
# cannot keep is asserted in the normal tree only, and each run is given
# three times its time.  Called at the end of the folder's list.
function(velmora_mark_sanitized_tests)
  if(VELMORA_SANITIZE OR VELMORA_TSAN)
    get_directory_property(tests TESTS)
    foreach(test ${tests})
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT VELMORA_SANITIZED_TREE=1)
      get_test_property(${test} TIMEOUT timeout)
      if(timeout)
        math(EXPR timeout "${timeout} * 3")
        set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
      endif()
    endforeach()
  endif()
endfunction()

# velmora_tests(module [DEPS targets...] [GUI])
# One test program per folder under tests/, discovered by ctest.
function(velmora_tests module)
  cmake_parse_arguments(T "GUI" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(exe test_${module})
  add_executable(${exe} ${sources})
  if(T_GUI)
    target_link_libraries(${exe} PRIVATE velmora_testmain_gui)
  else()
    target_link_libraries(${exe} PRIVATE velmora_testmain)
  endif()
  target_link_libraries(${exe} PRIVATE ${module} ${T_DEPS})
  velmora_test_flags(${exe})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velmora_warnings(${exe})
  velmora_unity(${exe})
  if(TARGET velmora_testpch)
    target_precompile_headers(${exe} REUSE_FROM velmora_testpch)
  else()
    velmora_precompile(${exe} Tests.h)
  endif()
  # Labelled by module, so that a build of some test programs (the thread
  # sanitizer's) runs just theirs with ctest -L.
  velmora_discover_tests(${exe} LABEL ${module})
  target_compile_definitions(${exe} PRIVATE VELMORA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()
