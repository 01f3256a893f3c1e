# Unity builds for the test programs under core/ and devserver/: CMake compiles their sources in
# batches, each batch one translation unit. A test file's own code is small; most of its time goes
# into instantiating the same GoogleTest, nlohmann-json and Asio coroutine templates and loading the
# precompiled header, which a batch does once for all its files (the store tests: 55 s of CPU as
# eight units, 16 s as one). A batch shares one anonymous namespace, so helpers of one program's
# test files need distinct names even when they are in different batches today (adding a file
# moves the batch boundaries): a helper used by several files goes into the program's shared test
# header, one used by a single file gets a name that says what it does. A batch also hides an
# include a file forgot when an earlier file of its batch has it: turn the option off to compile
# every test file on its own.
option(CORVEXA_UNITY_TESTS "Compile the test programs in batches (unity builds)" ON)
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
      # GCC takes the test files a batch includes for headers, and then warns about every
      # coroutine frame of a header template (run_on_loop, the store's jobs) that holds a type of
      # the test file's anonymous namespace; built on their own the same files draw no warning.
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
  endforeach()
endfunction()
