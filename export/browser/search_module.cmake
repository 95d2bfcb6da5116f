# The websites' search module: the program's search engine (search/ and format/, with the
# highlight rules of documents/) built for the browser by emcc into one script that holds its
# code (qf-search.js, beside qf), which qf export puts in every website it writes.
set(QF_SEARCH_MODULE_SOURCES
  export/browser/module.cpp export/browser/shipped_files.cpp export/browser/site_query.cpp
  search/index_files.cpp search/query_parse.cpp search/evaluate.cpp search/phrase.cpp search/run_query.cpp
  search/query_words.cpp catalogue/catalogue.cpp catalogue/entry_list.cpp platform/file.cpp
  format/cp437.cpp format/user_text.cpp format/entry_wrap.cpp format/excluded_words_format.cpp documents/highlight.cpp
  documents/word_match.cpp
  base/invariant.cpp)
list(TRANSFORM QF_SEARCH_MODULE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
# Any header of theirs may change what they compile to.
file(GLOB QF_SEARCH_MODULE_HEADERS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/base/*.h ${CMAKE_SOURCE_DIR}/format/*.h ${CMAKE_SOURCE_DIR}/search/*.h
  ${CMAKE_SOURCE_DIR}/catalogue/*.h ${CMAKE_SOURCE_DIR}/documents/*.h ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/export/browser/*.h)
set(QF_SEARCH_MODULE ${CMAKE_BINARY_DIR}/qf-search.js)
add_custom_command(OUTPUT ${QF_SEARCH_MODULE}
  # Debian's emcc runs its JavaScript tools on node with the modules of /usr/share/nodejs (acorn).
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${QF_EMCC} -O2 -std=c++20 -I${CMAKE_SOURCE_DIR} --bind -sMODULARIZE=1 -sEXPORT_NAME=QfSearchModule
          -sSINGLE_FILE=1 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216
          ${QF_SEARCH_MODULE_SOURCES} -o ${QF_SEARCH_MODULE}
  DEPENDS ${QF_SEARCH_MODULE_SOURCES} ${QF_SEARCH_MODULE_HEADERS} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Building the websites' search module (qf-search.js)"
  VERBATIM)
add_custom_target(search_module ALL DEPENDS ${QF_SEARCH_MODULE})
add_dependencies(qf search_module)
install(FILES ${QF_SEARCH_MODULE} DESTINATION ${QF_MODULE_INSTALL_DIR} COMPONENT export)
