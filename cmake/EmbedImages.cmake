# Turns Z80 programs assembled at build time (by tarn-asm) into a source
# file of a library: one byte array per program and a look-up function.
#   cmake -DOUT=file.cpp -DBIN_DIR=dir -DNAMES=a,b,c -DORIGIN=folder
#         -DHEADER=lib/Header.h -DFUNCTION="std::span<...> F(int Unit)"
#         -DKEY=Unit -DBY_NAME=0|1 -P EmbedImages.cmake
# KEY is the function's parameter: compared with the program's index in
# NAMES, or with its name when BY_NAME is 1.
set(_arrays "")
set(_lookup "")
string(REPLACE "," ";" NAMES "${NAMES}")
set(_index 0)
foreach(_name IN LISTS NAMES)
  file(READ "${BIN_DIR}/${_name}.bin" _hex HEX)
  string(LENGTH "${_hex}" _len)
  if(_len EQUAL 0)
    message(FATAL_ERROR "${_name} assembled to nothing")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(APPEND _arrays "const uint8_t k_${_name}[] = {\n    ${_bytes}\n};\n")
  if(BY_NAME)
    string(APPEND _lookup "  if (${KEY} == \"${_name}\") return k_${_name};\n")
  else()
    string(APPEND _lookup "  if (${KEY} == ${_index}) return k_${_name};\n")
  endif()
  math(EXPR _index "${_index} + 1")
endforeach()
set(_text "// Made at build time from the sources in ${ORIGIN},\n")
string(APPEND _text "// assembled by tarn-asm. Do not edit.\n")
string(APPEND _text "#include \"${HEADER}\"\n\nnamespace tarn {\n\nnamespace {\n")
string(APPEND _text "${_arrays}}  // namespace\n\n")
string(APPEND _text "${FUNCTION} {\n")
string(APPEND _text "${_lookup}  return {};\n}\n\n}  // namespace tarn\n")
# Rewritten only when it changes, so a rebuild of the tool alone does not
# recompile the library.
set(_old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUT}" "${_text}")
endif()
