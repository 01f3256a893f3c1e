# Build types.
#   Dev      day-to-day work and the tests: -Og, line tables only (backtraces name files and
#            lines), assertions and the standard library's checks on. Compiles about twice as fast
#            as RelWithDebInfo, with objects a third the size; the scripts use it.
#   Release  what ships: optimised, no debug information.
#   RelWithDebInfo / Debug  as CMake defines them, for profiling and full debugging.
# Included before project(): project() would otherwise create these entries empty.
set(CMAKE_C_FLAGS_DEV "-Og -g1" CACHE STRING "C flags of the Dev build type")
set(CMAKE_CXX_FLAGS_DEV "-Og -g1 -D_GLIBCXX_ASSERTIONS" CACHE STRING "C++ flags of the Dev build type")
set(CMAKE_ASM_FLAGS_DEV "-g1" CACHE STRING "Assembler flags of the Dev build type")
mark_as_advanced(CMAKE_C_FLAGS_DEV CMAKE_CXX_FLAGS_DEV CMAKE_ASM_FLAGS_DEV)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Dev CACHE STRING "Build type: Dev, Release, RelWithDebInfo or Debug" FORCE)
endif()
set_property(CACHE CMAKE_BUILD_TYPE PROPERTY STRINGS Dev Release RelWithDebInfo Debug)
