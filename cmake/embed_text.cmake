# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=identifier -P embed_text.cmake
# Writes a C++ file that holds the bytes of INPUT as qfmkdisc::NAME, a std::string_view.
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made from ${INPUT} at build time.\n#include <string_view>\n\nnamespace qfmkdisc {\n"
     "namespace {\nconstexpr char BYTES[] = {${bytes}};\n}  // namespace\n"
     "extern const std::string_view ${NAME}(BYTES, sizeof BYTES);\n}  // namespace qfmkdisc\n")
