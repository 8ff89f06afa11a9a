# Writes schema files (passed in FILES, in order) into a C++ header as one text: the files of
# the tables that an older database file lacks, for the code that adds them. The header is
# rewritten only when its text changes.
set(text "")
foreach(f ${FILES})
  file(READ ${f} content)
  string(APPEND text "${content}\n")
endforeach()
set(delimiter "orvek_schema")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "A schema file holds the text that ends the header's string: )${delimiter}\"")
endif()
file(WRITE ${OUT}.tmp
  "// Written by data/schema_text.cmake from data/schema; do not edit.\n"
  "#pragma once\n\n"
  "// The schema files of the tables that older database files lack, in their order.\n"
  "inline constexpr const char kLaterSchemaText[] = R\"${delimiter}(${text})${delimiter}\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
