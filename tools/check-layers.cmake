# Keeps the libraries in their order of building: a source in src/<folder>
# may include headers of its own folder and of the folders before it in the
# list below, never of a folder after it; only the folders that make the
# window include Qt. Run as  cmake -DSOURCE_DIR=<repo> -P check-layers.cmake
set(_order
  platform
  window
  memory
  assembler
  emulation/core
  output
  emulation/spectrum
  editor
  disasm
  emulation/next
  link
  emulation/membership
  emulation/battle
  emulation/homebrew
  emulation/machines
  editor/qt
  ide
  app)
set(_qt_allowed platform editor/qt ide app)

# The folder of a path below src/: the longest folder of the list it starts with.
function(_folder_of path out)
  set(_best "")
  foreach(_f IN LISTS _order)
    string(LENGTH "${_f}" _n)
    string(SUBSTRING "${path}/" 0 ${_n} _head)
    math(EXPR _n1 "${_n} + 1")
    string(SUBSTRING "${path}/" 0 ${_n1} _head1)
    if(_head1 STREQUAL "${_f}/")
      string(LENGTH "${_best}" _bn)
      if(_n GREATER _bn)
        set(_best "${_f}")
      endif()
    endif()
  endforeach()
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}/src"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(_faults "")
foreach(_file IN LISTS _files)
  get_filename_component(_dir "${_file}" DIRECTORY)
  _folder_of("${_dir}" _own)
  if(_own STREQUAL "")
    string(APPEND _faults "  ${_file}: its folder is not in the order of tools/check-layers.cmake\n")
    continue()
  endif()
  list(FIND _order "${_own}" _own_rank)
  file(STRINGS "${SOURCE_DIR}/src/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_line IN LISTS _includes)
    if(_line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(_target "${CMAKE_MATCH_1}")
      get_filename_component(_tdir "${_target}" DIRECTORY)
      if(_tdir STREQUAL "")
        continue()
      endif()
      _folder_of("${_tdir}" _theirs)
      if(_theirs STREQUAL "")
        continue()
      endif()
      list(FIND _order "${_theirs}" _their_rank)
      if(_their_rank GREATER _own_rank)
        string(APPEND _faults "  ${_file}: includes \"${_target}\" of ${_theirs}, above ${_own}\n")
      endif()
    elseif(_line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]+[^>]*)>")
      list(FIND _qt_allowed "${_own}" _qt)
      if(_qt LESS 0)
        string(APPEND _faults "  ${_file}: includes the Qt header <${CMAKE_MATCH_1}>\n")
      endif()
    endif()
  endforeach()
endforeach()
if(_faults)
  message(FATAL_ERROR "Includes against the order of building:\n${_faults}")
endif()
list(LENGTH _files _count)
message(STATUS "layering: ${_count} files keep to the order of building")
