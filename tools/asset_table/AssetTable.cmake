# corvexa_add_asset_table(<target> DIR <dir> NAMESPACE <ns> FUNCTION <name>)
#
# Creates the static library <target> that embeds every regular file under <dir> and defines
#   const corvexa::assets::Table& <ns>::<name>() noexcept;
# and links the lookup library (corvexa_assets_lookup) publicly.
#
# The generator runs on every build: it picks up added, changed and removed files without a
# re-configure, compresses only files whose content it has not compressed before (cache in the
# build tree), and rewrites its outputs only when their content changes, so an unchanged
# directory rebuilds nothing.
function(corvexa_add_asset_table target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;NAMESPACE;FUNCTION" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvexa_add_asset_table: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required DIR NAMESPACE FUNCTION)
    if(NOT arg_${required})
      message(FATAL_ERROR "corvexa_add_asset_table(${target}): ${required} is required")
    endif()
  endforeach()
  get_filename_component(dir "${arg_DIR}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "corvexa_add_asset_table(${target}): directory ${dir} does not exist")
  endif()

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_asset_table")
  set(blob "${out}/blob.bin")
  set(source "${out}/table.cpp")
  set(assembly "${out}/blob.S")
  string(MAKE_C_IDENTIFIER "corvexa_asset_blob_${target}" symbol)

  add_custom_target(${target}_generate
    COMMAND corvexa_asset_table_gen
            --dir "${dir}"
            --blob "${blob}"
            --source "${source}"
            --assembly "${assembly}"
            --cache "${out}/cache"
            --namespace "${arg_NAMESPACE}"
            --function "${arg_FUNCTION}"
            --symbol "${symbol}"
    BYPRODUCTS "${blob}" "${source}" "${assembly}"
    COMMENT "Updating asset table ${target} from ${dir}"
    VERBATIM)

  add_library(${target} STATIC "${source}" "${assembly}")
  set_source_files_properties("${assembly}" PROPERTIES LANGUAGE ASM OBJECT_DEPENDS "${blob}")
  add_dependencies(${target} ${target}_generate)
  target_link_libraries(${target} PUBLIC corvexa_assets_lookup)
endfunction()
