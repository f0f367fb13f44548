# OpenMP in the ThreadSanitizer build.  GCC's runtime (libgomp) starts a
# team, hands it its rows and joins it with futexes and spins the sanitizer
# cannot see, so the end of every parallel loop looked like a race between
# the rows the team wrote and the code that read them after the loop.  This
# build links LLVM's runtime instead (it takes GCC's calls as well) and that
# runtime's sanitizer tool, Archer: through the runtime's tool interface it
# tells the sanitizer where a parallel region begins and ends, and how its
# barriers, critical sections, locks, reductions and tasks order the team.
# What the team's own code does between those points stays under the
# sanitizer (tests/tsan holds a race in a parallel loop to being reported).
# With GCC's runtime and teams of four, the image core's test program gave
# 361 reports and the raw develop's 651 in its first 59 tests (where it
# then hung); with this runtime and tool, none.
#
# The runtime takes the first tool it finds in the process, so the tool is
# linked into every program and plug-in that uses OpenMP, ahead of the
# runtime: a test program run by hand is judged as the pass judges it.
# Every find_package(OpenMP) of the tree takes these names instead of
# looking for GCC's runtime.
file(GLOB velmora_llvm_lib_dirs LIST_DIRECTORIES true /usr/lib/llvm-*/lib)
list(SORT velmora_llvm_lib_dirs COMPARE NATURAL ORDER DESCENDING)
find_library(VELMORA_TSAN_OPENMP_TOOL NAMES archer HINTS ${velmora_llvm_lib_dirs})
if(NOT VELMORA_TSAN_OPENMP_TOOL)
  message(FATAL_ERROR "The ThreadSanitizer build needs LLVM's OpenMP runtime and its sanitizer tool "
                      "(Debian's libomp-14-dev, which scripts/setup.sh installs)")
endif()
# The runtime of the same release as the tool, beside it.
get_filename_component(velmora_tsan_openmp_dir ${VELMORA_TSAN_OPENMP_TOOL} DIRECTORY)
find_library(VELMORA_TSAN_OPENMP_RUNTIME NAMES omp PATHS ${velmora_tsan_openmp_dir} NO_DEFAULT_PATH REQUIRED)
set(OpenMP_CXX_FLAGS -fopenmp CACHE STRING "" FORCE)
set(OpenMP_CXX_LIB_NAMES "archer;omp" CACHE STRING "" FORCE)
set(OpenMP_archer_LIBRARY ${VELMORA_TSAN_OPENMP_TOOL} CACHE FILEPATH "" FORCE)
set(OpenMP_omp_LIBRARY ${VELMORA_TSAN_OPENMP_RUNTIME} CACHE FILEPATH "" FORCE)
message(STATUS "OpenMP of the ThreadSanitizer build: ${VELMORA_TSAN_OPENMP_RUNTIME} with ${VELMORA_TSAN_OPENMP_TOOL}")
