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
  velmora_warnings(${name})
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
  target_link_libraries(${exe} PRIVATE ${module} ${T_DEPS} GTest::gtest GTest::gmock)
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velmora_warnings(${exe})
  # Labelled by module, so that a build of some test programs (the thread
  # sanitizer's) runs just theirs with ctest -L.
  gtest_discover_tests(${exe}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${module})
  target_compile_definitions(${exe} PRIVATE VELMORA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()
