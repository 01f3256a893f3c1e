# A precompiled header for the test programs under core/ and devserver/: nearly every test file
# parses GoogleTest, nlohmann-json and the whole of Boost.Asio (its fixtures run loops and servers),
# about 7 s of parsing each. It is built once (corvexa_pch_tests) and reused by every test program.
# The libraries do without: a precompiled header that big costs about a second to load, more than
# a small translation unit takes in all, and the areas' headers include only the light base/task.h.
# A test file still includes what it uses; CORVEXA_PRECOMPILED_HEADERS=OFF builds without the
# header, to check that.
option(CORVEXA_PRECOMPILED_HEADERS "Precompile the heavy third-party headers" ON)

set(_corvexa_pch_common
  <utility>  # before Asio: Boost 1.74's awaitable.hpp uses std::exchange without including it
  <boost/asio.hpp>
  <boost/asio/awaitable.hpp>
  <boost/asio/co_spawn.hpp>
  <boost/asio/redirect_error.hpp>
  <boost/asio/use_awaitable.hpp>
  <nlohmann/json.hpp>
  <chrono>
  <functional>
  <map>
  <memory>
  <optional>
  <string>
  <string_view>
  <variant>
  <vector>)

# Collects the build-system targets of `dir` and its subdirectories into `out`.
function(_corvexa_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _corvexa_targets_below("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_corvexa_links_gtest target out)
  get_target_property(libs ${target} LINK_LIBRARIES)
  set(result OFF)
  if(libs AND libs MATCHES "GTest::")
    set(result ON)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Call once, after every subdirectory was added.
function(corvexa_use_precompiled_headers)
  if(NOT CORVEXA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(stub "${CMAKE_BINARY_DIR}/pch/stub.cpp")
  file(WRITE "${stub}.in" "// Compiled only to build the precompiled header.\n")
  configure_file("${stub}.in" "${stub}" COPYONLY)

  if(NOT TARGET GTest::gtest)
    return()
  endif()
  add_library(corvexa_pch_tests OBJECT "${stub}")
  target_link_libraries(corvexa_pch_tests PRIVATE corvexa_core_base GTest::gtest)
  target_precompile_headers(corvexa_pch_tests PRIVATE ${_corvexa_pch_common} <gtest/gtest.h>)

  _corvexa_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$"
       OR target MATCHES "^corvexa_pch_")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc OR NOT (dir MATCHES "^${CMAKE_SOURCE_DIR}/(core|devserver)(/|$)"))
      continue()
    endif()
    _corvexa_links_gtest(${target} is_test)
    if(is_test)
      target_precompile_headers(${target} REUSE_FROM corvexa_pch_tests)
    endif()
  endforeach()
endfunction()
