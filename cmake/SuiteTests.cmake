# Run after a test program links (cmake -P): lists its GoogleTest suites and
# writes the ctest file that gives each suite one test, named "<Suite>.*",
# which runs the suite's tests in one process.
#   -D EXE=program -D OUT=ctest file -D TIMEOUT=seconds to list [-D LABEL=label]
execute_process(COMMAND "${EXE}" --gtest_list_tests
  TIMEOUT ${TIMEOUT}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} could not list its tests (${result}):\n${listing}")
endif()
# A value parameter's printout may hold list separators of its own.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(properties "ENVIRONMENT QT_QPA_PLATFORM=offscreen")
if(LABEL)
  string(APPEND properties " LABELS ${LABEL}")
endif()
set(script "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot (and a typed suite's parameter
  # after a #); its tests follow indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_")
      string(APPEND script
        "add_test([==[${suite}.*]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}.*]==] PROPERTIES ${properties})\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
