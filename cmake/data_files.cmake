# The screens the program shows, read from their one list, ScreenImageList
# in files/screen_pair_format.h (one entry a line, as that header says), for
# what the build writes about them: the sample folder's outputs, orvessa(6)
# and the Windows README.txt. Both the configure step and the install
# script include this file, with ORVESSA_SCREEN_LIST_HEADER naming the header.
#   ORVESSA_SCREEN_NAMES           residenz;taverne
#   ORVESSA_SCREEN_NAMES_IN_WORDS  residenz and taverne
#   ORVESSA_DATA_FILES             data/residenz.chk;data/residenz.cma;...
file(STRINGS "${ORVESSA_SCREEN_LIST_HEADER}" screenLines
     REGEX "^    {\"data/[A-Za-z0-9_]+\\.chk\", \"data/[A-Za-z0-9_]+\\.cma\"},$")
set(ORVESSA_SCREEN_NAMES "")
set(ORVESSA_DATA_FILES "")
foreach(line IN LISTS screenLines)
  string(REGEX REPLACE "^    {\"data/([A-Za-z0-9_]+)\\.chk\", \"data/([A-Za-z0-9_]+)\\.cma\"},$" "\\1;\\2" pair "${line}")
  list(GET pair 0 indexName)
  list(GET pair 1 colourMapName)
  if(NOT indexName STREQUAL colourMapName)
    message(FATAL_ERROR "${ORVESSA_SCREEN_LIST_HEADER}: a screen's index file and colour map must share "
                        "one name (${indexName}.chk, ${colourMapName}.cma)")
  endif()
  list(APPEND ORVESSA_SCREEN_NAMES ${indexName})
  list(APPEND ORVESSA_DATA_FILES data/${indexName}.chk data/${indexName}.cma)
endforeach()
list(LENGTH ORVESSA_SCREEN_NAMES screenCount)
if(screenCount EQUAL 0)
  message(FATAL_ERROR "${ORVESSA_SCREEN_LIST_HEADER}: no screen found in ScreenImageList; each entry "
                      "must stand on a line of its own, as {\"data/NAME.chk\", \"data/NAME.cma\"},")
endif()

# "a", "a and b", "a, b and c".
set(ORVESSA_SCREEN_NAMES_IN_WORDS "")
set(position 0)
foreach(name IN LISTS ORVESSA_SCREEN_NAMES)
  math(EXPR position "${position} + 1")
  if(position EQUAL 1)
    set(ORVESSA_SCREEN_NAMES_IN_WORDS "${name}")
  elseif(position EQUAL screenCount)
    string(APPEND ORVESSA_SCREEN_NAMES_IN_WORDS " and ${name}")
  else()
    string(APPEND ORVESSA_SCREEN_NAMES_IN_WORDS ", ${name}")
  endif()
endforeach()
