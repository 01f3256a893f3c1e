# Unity builds for the test programs under core/ and devserver/: CMake compiles their sources in
# batches, each batch one translation unit. A test file's own code is small; most of its time goes
# into instantiating the same GoogleTest, nlohmann-json and Asio coroutine templates and loading the
# precompiled header, which a batch does once for all its files (the store tests: 55 s of CPU as
# eight units, 16 s as one). Two anonymous-namespace helpers of the same name in one program's
# batch clash, and some test programs still have such helpers (the bridge's request(), the crypto
# tests' hex()): off until they are renamed and every test program builds with it on.
option(CORVEXA_UNITY_TESTS "Compile the test programs in batches (unity builds)" OFF)
set(CORVEXA_UNITY_BATCH_SIZE 8 CACHE STRING "Test sources per unity translation unit")

# Call once, after every subdirectory was added (uses the helpers of PrecompiledHeaders.cmake).
function(corvexa_use_unity_builds_for_tests)
  if(NOT CORVEXA_UNITY_TESTS)
    return()
  endif()
  _corvexa_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc OR NOT (dir MATCHES "^${CMAKE_SOURCE_DIR}/(core|devserver)(/|$)"))
      continue()
    endif()
    _corvexa_links_gtest(${target} is_test)
    if(is_test)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                                 UNITY_BUILD_BATCH_SIZE ${CORVEXA_UNITY_BATCH_SIZE})
    endif()
  endforeach()
endfunction()
