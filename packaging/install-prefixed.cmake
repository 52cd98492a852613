# The installed files that name the prefix they are installed to, written
# by `cmake --install` (cmake/packaging.cmake sets the ORVESSA_ variables):
# the desktop entry, whose Path is the prefix's data folder and whose Exec
# its program, and orvessa(6), which names the data folder.

# The program in /usr/bin is on every PATH and named bare, as Debian's
# entries do; anywhere else by its full path, so the entry starts it
# whatever PATH the desktop has. A path with a space or a character the
# desktop entry format reserves is quoted as that format asks.
function(orvessa_exec_field program out)
  if(program STREQUAL "/usr/bin/orvessa")
    set(field orvessa)
  elseif(program MATCHES "^[A-Za-z0-9/._+,=-]+$")
    set(field "${program}")
  else()
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" field "${program}")
    set(field "\"${field}\"")
  endif()
  # In an Exec field a % is written twice.
  string(REPLACE "%" "%%" field "${field}")
  set(${out} "${field}" PARENT_SCOPE)
endfunction()

# A desktop entry's string value: a backslash is written twice.
function(orvessa_entry_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A word as a shell takes it: quoted when it holds more than plain
# characters.
function(orvessa_shell_word value out)
  if(NOT value MATCHES "^[A-Za-z0-9/._+,=-]+$")
    string(REPLACE "'" "'\\''" value "${value}")
    set(value "'${value}'")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Text as roff prints it, also inside a quoted macro argument.
function(orvessa_roff value out)
  string(REPLACE "\\" "\\e" value "${value}")
  string(REPLACE "-" "\\-" value "${value}")
  string(REPLACE "\"" "\\(dq" value "${value}")
  string(REPLACE " " "\\~" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(ORVESSA_SHARE_DIR "${CMAKE_INSTALL_PREFIX}/${ORVESSA_DATADIR}/orvessa")
orvessa_exec_field("${CMAKE_INSTALL_PREFIX}/${ORVESSA_BINDIR}/orvessa" exec)
orvessa_entry_string("${exec}" ORVESSA_EXEC)
orvessa_entry_string("${ORVESSA_SHARE_DIR}" ORVESSA_ENTRY_PATH)
set(entry "${destination}/${ORVESSA_DATADIR}/applications/${ORVESSA_APP_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${ORVESSA_SOURCE_DIR}/packaging/orvessa.desktop.in" "${entry}" @ONLY)

# The page is written in place, then gzipped there as Debian wants it:
# -9, without the file's name and time.
# From a shell the program is named as the desktop entry names it.
set(PROJECT_VERSION ${ORVESSA_VERSION})
orvessa_roff("${ORVESSA_SHARE_DIR}" ORVESSA_MAN_SHARE_DIR)
orvessa_shell_word("${ORVESSA_SHARE_DIR}" cd)
orvessa_roff("${cd}" ORVESSA_MAN_CD)
if(exec STREQUAL "orvessa")
  set(program orvessa)
else()
  orvessa_shell_word("${CMAKE_INSTALL_PREFIX}/${ORVESSA_BINDIR}/orvessa" program)
endif()
orvessa_roff("${program}" ORVESSA_MAN_PROGRAM)
set(ORVESSA_MAN_DATE ${ORVESSA_RELEASE_DATE})
# The screens' files, from their one list.
set(ORVESSA_SCREEN_LIST_HEADER "${ORVESSA_SOURCE_DIR}/files/screen_pair_format.h")
include("${ORVESSA_SOURCE_DIR}/cmake/data_files.cmake")
set(ORVESSA_MAN_SCREEN_NAMES "${ORVESSA_SCREEN_NAMES_IN_WORDS}")
list(TRANSFORM ORVESSA_SCREEN_NAMES PREPEND "data/" OUTPUT_VARIABLE screenBases)
list(TRANSFORM screenBases APPEND ".chk" OUTPUT_VARIABLE indexFiles)
list(TRANSFORM screenBases APPEND ".cma" OUTPUT_VARIABLE colourMapFiles)
# One italic list: the commas between the names upright.
list(JOIN indexFiles "\\fR, \\fP" ORVESSA_MAN_INDEX_FILES)
list(JOIN colourMapFiles "\\fR, \\fP" ORVESSA_MAN_COLOUR_MAP_FILES)
set(page "${destination}/${ORVESSA_MANDIR}/man6/orvessa.6")
message(STATUS "Installing: ${page}.gz")
configure_file("${ORVESSA_SOURCE_DIR}/packaging/orvessa.6.in" "${page}" @ONLY)
execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}" "${page}.gz")
