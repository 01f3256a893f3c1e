# Links with mold when the compiler can use it, else lld, else the system linker. Linking the test
# programs with GNU ld dominated incremental builds; CORVEXA_LINKER overrides the choice.
include(CheckLinkerFlag)

set(CORVEXA_LINKER "auto" CACHE STRING "Linker: auto, mold, lld or system")
set_property(CACHE CORVEXA_LINKER PROPERTY STRINGS auto mold lld system)

set(_corvexa_linker_candidates)
if(CORVEXA_LINKER STREQUAL "auto")
  set(_corvexa_linker_candidates mold lld)
elseif(NOT CORVEXA_LINKER STREQUAL "system")
  set(_corvexa_linker_candidates ${CORVEXA_LINKER})
endif()

foreach(_linker IN LISTS _corvexa_linker_candidates)
  check_linker_flag(CXX "-fuse-ld=${_linker}" CORVEXA_HAS_LINKER_${_linker})
  if(CORVEXA_HAS_LINKER_${_linker})
    add_link_options("-fuse-ld=${_linker}")
    message(STATUS "Linking with ${_linker}")
    break()
  elseif(NOT CORVEXA_LINKER STREQUAL "auto")
    message(FATAL_ERROR "CORVEXA_LINKER=${CORVEXA_LINKER}, but the compiler cannot link with it")
  endif()
endforeach()
