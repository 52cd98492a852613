# Cross-compiling for 64-bit Windows with mingw-w64 (posix thread model, so
# std::thread and std::mutex work). Every program links the C and C++
# runtimes statically, so it runs with nothing beside it but the system's
# DLLs; Wine runs the test programs when CTest starts them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVESSA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVESSA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVESSA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVESSA_MINGW_PREFIX}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Two builds of one commit in different folders give the same exes: the
# source and build paths are mapped out of what the objects keep (debug
# information, __FILE__), and the PE header has no link time.
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--no-insert-timestamp")

set(CMAKE_FIND_ROOT_PATH /usr/${ORVESSA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine starts the programs through cmake/wine-run, which tells apart a test
# that failed from a Wine start that never ran the program.
find_program(ORVESSA_WINE wine)
if(ORVESSA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${ORVESSA_WINE})
endif()
