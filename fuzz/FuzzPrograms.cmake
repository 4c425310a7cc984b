# One program per targets/<name>.cpp, named <prefix><name> and linked with the core and with
# what its target needs beyond it; the names go into `result`. The fuzz build links them with
# libFuzzer, the suite with a seed driver of its own, so that both build the same programs.
function(add_fuzz_programs prefix result)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/targets/*.cpp)
  set(programs)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${prefix}${name} ${ARGN} ${source})
    target_link_libraries(${prefix}${name} PRIVATE loomwright_core)
    target_include_directories(${prefix}${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    # Long Markdown documents are rendered in the worker program the core builds.
    add_dependencies(${prefix}${name} loomwright-markdown-worker)
    list(APPEND programs ${prefix}${name})
  endforeach()

  # The Markdown comparison renders with the parser library alone as the tests do.
  pkg_check_modules(FUZZ_CMARK_GFM REQUIRED IMPORTED_TARGET libcmark-gfm)
  target_include_directories(${prefix}MarkdownAgainstLibrary PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests)
  target_link_libraries(${prefix}MarkdownAgainstLibrary PRIVATE PkgConfig::FUZZ_CMARK_GFM)
  set(${result} ${programs} PARENT_SCOPE)
endfunction()
