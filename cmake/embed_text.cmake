# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=identifier [-DNAMESPACE=name] -P embed_text.cmake
# Writes a C++ file that holds the bytes of INPUT as NAMESPACE::NAME (qfmkdisc by default), a
# std::string_view.
if(NOT NAMESPACE)
  set(NAMESPACE qfmkdisc)
endif()
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made from ${INPUT} at build time.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n"
     "namespace {\nconstexpr char BYTES[] = {${bytes}};\n}  // namespace\n"
     "extern const std::string_view ${NAME}(BYTES, sizeof BYTES);\n}  // namespace ${NAMESPACE}\n")
