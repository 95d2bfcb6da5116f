# The program's layers. Each is a library that includes and calls only its own code and the
# layers below it:
#
#   qf_shell               Program (the run's state and its screen), the wiring of the screens,
#                          start-up, the main bar, Change/Exit, the run, the headless runner
#     qf_screens           every subsystem's screens, menus and dialogs
#       qf_ui              screen and keyboard primitives, windows and menus, help, messages
#         qf_state         the run's state: RunState and each subsystem's part of it (headers)
#           qf_engines     what computes and returns: index files and queries, the document
#                          store, the exporter, ... (the files named in QF_ENGINE_FILES)
#             qf_platform  the seam's interfaces, the code page, DOS files over host folders
#               qf_files   the one safe way to write a user's file, and what a fatal signal
#                          removes of what is being written (shared with the disc builder)
#               qf_disc_format  what the reader and the disc builder share: the byte grammar of
#                          every disc file (a header each), code page 437 (the character set of
#                          the screen and the disc), the disc's limits, little-endian numbers,
#                          character classes and whole words, and how catalogue entries wrap
#                 qf_base  what every layer may use: the invariant checks (base/invariant.h)
#   qf_platform_headless   scripted keys, virtual clock, recorded tones (on qf_platform)
#   qf_platform_host       the terminal, the real clock, the printers (on qf_platform)
#     host modules         what qf_platform_host loads when first needed: the figure window, the
#                          sound output, PDF printouts, figures in the terminal (its headers only)
#   qfmkdisc_lib           the disc builder: nothing of the reader's but qf_disc_format, and
#                          qf_files for its images
#
# Both directions are enforced. A layer's code sees the headers through a folder of links that
# holds only its own headers and those of the layers below it (QF_LAYER_ROOT/<layer>), so a
# wrong-way include does not compile, and every header is compiled alone against that folder. And each layer has a check program that links all of its
# code with only the layers below it, so a wrong-way call does not link.

# The files of the subsystem folders that compute and return (a name without its extension
# stands for its .h and .cpp). They include nothing of the screens, ui/ or shell/.
set(QF_ENGINE_FILES
  search/index_files search/query_parse search/evaluate search/phrase search/docset_ops
  search/search_types search/line_result search/run_query search/query_words
  documents/document_store documents/document_header documents/line_rule documents/text_window documents/text_rows
  documents/word_match documents/highlight documents/hit_scan
  figures/image_decoder figures/display_state figures/display_detection figures/graphics_modes
  figures/vga_ports figures/image_display figures/display_cards
  catalogue/catalogue catalogue/catalogue_state catalogue/entry_list
  output/print_layout
  export/export_files export/export_model export/document_text export/text_forms export/table_cells
  export/figure_png export/clip_audio export/export_form export/html_form export/markdown_form export/jsonl_form
  export/site_files export/exporter export/browser/shipped_files export/browser/site_query
)
# The files of platform/ that write the user's files safely, which the disc builder uses too.
set(QF_FILES_FILES platform/safe_file platform/leftovers)
# The run's state: every *_state.h that is not an engine's (shell/run_state.h gathers them), and these.
set(QF_STATE_FILES ui/window_id ui/keypad_digits ui/bar_item)

# Each layer and the layers right below it.
set(QF_LAYERS base disc_format files platform platform_headless platform_host host_modules engines state ui screens shell qfmkdisc)
set(QF_LAYER_USES_base)
set(QF_LAYER_USES_disc_format base)
set(QF_LAYER_USES_files base)
set(QF_LAYER_USES_platform disc_format files)
set(QF_LAYER_USES_platform_headless platform)
set(QF_LAYER_USES_platform_host platform)
set(QF_LAYER_USES_host_modules platform_host)
set(QF_LAYER_USES_engines platform)
set(QF_LAYER_USES_state engines)
set(QF_LAYER_USES_ui state)
set(QF_LAYER_USES_screens ui)
set(QF_LAYER_USES_shell screens platform_headless)
set(QF_LAYER_USES_qfmkdisc disc_format files)

# The layer of a file (a path from the source folder); "" for a program's entry.
function(qf_layer_of file out)
  cmake_path(REMOVE_EXTENSION file LAST_ONLY OUTPUT_VARIABLE stem)
  if(file MATCHES "^(shell|tools/qfmkdisc)/main\\.cpp$")
    set(layer "")
  elseif(file MATCHES "^base/")
    set(layer base)
  elseif(file MATCHES "^format/")
    set(layer disc_format)
  elseif(stem IN_LIST QF_FILES_FILES)
    set(layer files)
  elseif(file MATCHES "^platform/host/modules/")
    set(layer host_modules)
  elseif(file MATCHES "^platform/host/")
    set(layer platform_host)
  elseif(file MATCHES "^platform/headless/")
    set(layer platform_headless)
  elseif(file MATCHES "^platform/")
    set(layer platform)
  elseif(file MATCHES "^tools/qfmkdisc/")
    set(layer qfmkdisc)
  elseif(stem IN_LIST QF_ENGINE_FILES)
    set(layer engines)
  elseif(stem IN_LIST QF_STATE_FILES OR file MATCHES "_state\\.h$")
    set(layer state)
  elseif(file MATCHES "^ui/")
    set(layer ui)
  elseif(file MATCHES "^shell/")
    set(layer shell)
  else()
    set(layer screens)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# A layer and every layer below it.
function(qf_layer_reach layer out)
  set(reach ${layer})
  foreach(below IN LISTS QF_LAYER_USES_${layer})
    qf_layer_reach(${below} more)
    list(APPEND reach ${more})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE QF_LAYERED_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
     base/*.h base/*.cpp format/*.h format/*.cpp platform/*.h platform/*.cpp ui/*.h ui/*.cpp shell/*.h shell/*.cpp disc/*.h disc/*.cpp
     catalogue/*.h catalogue/*.cpp documents/*.h documents/*.cpp search/*.h search/*.cpp
     output/*.h output/*.cpp figures/*.h figures/*.cpp export/*.h export/*.cpp tools/qfmkdisc/*.h tools/qfmkdisc/*.cpp)
# The search module's entry is built by emcc alone, for the browser (export/browser/CMakeLists.txt).
list(FILTER QF_LAYERED_FILES EXCLUDE REGEX "^export/browser/module\\.cpp$")
foreach(layer IN LISTS QF_LAYERS)
  set(QF_HEADERS_${layer})
  set(QF_SOURCES_${layer})
endforeach()
foreach(file IN LISTS QF_LAYERED_FILES)
  qf_layer_of(${file} layer)
  if(layer STREQUAL "")
    continue()
  elseif(file MATCHES "\\.h$")
    list(APPEND QF_HEADERS_${layer} ${file})
  else()
    list(APPEND QF_SOURCES_${layer} ${CMAKE_SOURCE_DIR}/${file})
  endif()
endforeach()

# The folders of links, made afresh at every configure so that a moved header leaves no trace.
set(QF_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
file(REMOVE_RECURSE ${QF_LAYER_ROOT})
foreach(layer IN LISTS QF_LAYERS)
  qf_layer_reach(${layer} reach)
  file(MAKE_DIRECTORY ${QF_LAYER_ROOT}/${layer})
  foreach(visible IN LISTS reach)
    foreach(header IN LISTS QF_HEADERS_${visible})
      cmake_path(GET header PARENT_PATH folder)
      file(MAKE_DIRECTORY ${QF_LAYER_ROOT}/${layer}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${QF_LAYER_ROOT}/${layer}/${header} SYMBOLIC)
    endforeach()
  endforeach()
endforeach()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layer_check_main.cpp CONTENT "int main() { return 0; }\n")

# qf_add_layer(LAYER TARGET): the layer's library, its include folder and its link check.
# A layer of headers only (the run's state) is an interface library.
function(qf_add_layer layer target)
  set(uses)
  foreach(below IN LISTS QF_LAYER_USES_${layer})
    list(APPEND uses ${QF_LAYER_TARGET_${below}})
  endforeach()
  if(QF_SOURCES_${layer})
    add_library(${target} STATIC ${QF_SOURCES_${layer}})
    target_include_directories(${target} PUBLIC ${QF_LAYER_ROOT}/${layer})
    target_link_libraries(${target} PUBLIC ${uses})
    add_executable(${target}_link_check ${CMAKE_BINARY_DIR}/layer_check_main.cpp)
    target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${QF_LAYER_ROOT}/${layer})
    target_link_libraries(${target} INTERFACE ${uses})
  endif()
  qf_check_headers(${layer} ${target})
  set(QF_LAYER_TARGET_${layer} ${target} PARENT_SCOPE)
endfunction()

# qf_check_headers(LAYER TARGET): compiles each of the layer's headers alone, in a file of its
# own, against the layer's include folder only, so that a header that leans on another
# header's includes, or on a layer above its own, fails to build. This holds a layer of headers
# only to the rule as well. TARGET lends the check its libraries' outside include folders.
function(qf_check_headers layer target)
  if(NOT QF_HEADERS_${layer})
    return()
  endif()
  set(checks)
  foreach(header IN LISTS QF_HEADERS_${layer})
    set(check ${CMAKE_BINARY_DIR}/header_check/${layer}/${header}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
    list(APPEND checks ${check})
  endforeach()
  add_library(${target}_header_check OBJECT ${checks})
  target_include_directories(${target}_header_check BEFORE PRIVATE ${QF_LAYER_ROOT}/${layer})
  if(TARGET ${target})
    target_link_libraries(${target}_header_check PRIVATE ${target})
  endif()
endfunction()
