# The image libraries orvessa-data needs, cross-built for Windows from
# Debian's own source packages of the versions the Linux build links (the
# same upstream version; the same Debian revision where the archive still
# serves it, see fetch-debian-sources.sh), so an import decodes and
# quantises with the same code on both systems. Makes the targets the Linux
# build gets from find_package and pkg-config: ZLIB::ZLIB, PNG::PNG,
# JPEG::JPEG, GIF::GIF, PkgConfig::IMAGEQUANT and PkgConfig::STB.
#
# The sources are fetched when the build folder is first configured (kept in
# ORVESSA_DEBIAN_DOWNLOADS, which another build folder may share: dpkg-source
# checks them on every unpack) and unpacked in the build folder; each
# library is built once per build folder by ExternalProject, as static
# libraries, with the build's paths mapped out of the objects.
include(ExternalProject)

set(ORVESSA_DEBIAN_DOWNLOADS ${CMAKE_BINARY_DIR}/debian-sources/downloads CACHE PATH
    "Where Debian's source packages of the image libraries are fetched to")
set(debianSources ${CMAKE_BINARY_DIR}/debian-sources)
set(windowsLibraries ${CMAKE_BINARY_DIR}/windows-libraries)
set(prefix ${windowsLibraries}/prefix)

execute_process(
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch-debian-sources.sh ${ORVESSA_DEBIAN_DOWNLOADS} ${debianSources}
          zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libimagequant-dev libstb-dev
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "The image libraries' sources could not be fetched (see above)")
endif()
set(sources ${debianSources}/src)

find_program(ORVESSA_NASM nasm REQUIRED)
find_program(ORVESSA_MAKE make REQUIRED)

# What every library is compiled with: the toolchain, a release build, and
# the build folder mapped out of whatever path the objects keep.
set(libraryFlags "-O2 -ffile-prefix-map=${CMAKE_BINARY_DIR}=. -ffile-prefix-map=${debianSources}=.")
set(crossArguments
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS=${libraryFlags}
  -DCMAKE_INSTALL_PREFIX=${prefix}
  -DCMAKE_INSTALL_LIBDIR=${prefix}/lib
  -DCMAKE_FIND_ROOT_PATH=${prefix}$<SEMICOLON>/usr/${ORVESSA_MINGW_PREFIX}
  -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

# Each library's own output goes to its log, shown when a step fails.
set(quietSteps LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# zlib: only its static library; the DLL's build asks for a resource of its own.
ExternalProject_Add(windows_zlib
  ${quietSteps}
  SOURCE_DIR ${sources}/zlib
  BINARY_DIR ${windowsLibraries}/zlib
  CMAKE_ARGS ${crossArguments}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zlibstatic
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${prefix}/lib ${prefix}/include
  COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libzlibstatic.a ${prefix}/lib/libz.a
  COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/zlib.h <BINARY_DIR>/zconf.h ${prefix}/include
  BUILD_BYPRODUCTS ${prefix}/lib/libz.a)

ExternalProject_Add(windows_png
  ${quietSteps}
  SOURCE_DIR ${sources}/libpng1.6
  BINARY_DIR ${windowsLibraries}/libpng
  CMAKE_ARGS ${crossArguments}
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    -DZLIB_LIBRARY=${prefix}/lib/libz.a -DZLIB_INCLUDE_DIR=${prefix}/include
  DEPENDS windows_zlib
  BUILD_BYPRODUCTS ${prefix}/lib/libpng16.a)

# With NASM, as Debian builds it: the SIMD decoder gives the same pixels as
# the plain one, only faster.
ExternalProject_Add(windows_jpeg
  ${quietSteps}
  SOURCE_DIR ${sources}/libjpeg-turbo
  BINARY_DIR ${windowsLibraries}/libjpeg-turbo
  CMAKE_ARGS ${crossArguments}
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
    -DCMAKE_ASM_NASM_COMPILER=${ORVESSA_NASM}
  BUILD_BYPRODUCTS ${prefix}/lib/libjpeg.a)

# libimagequant with its own configure script and Debian's SSE option, but
# without Debian's OpenMP: the toolchain's OpenMP runtime makes and frees
# system semaphores for every parallel region (thousands an import, each a
# round trip to the server under Wine, doubling the time), and one thread
# is within a sixth of two here. The palettes are the same whatever the
# number of threads, so an import still comes out as on Linux.
ExternalProject_Add(windows_imagequant
  ${quietSteps}
  SOURCE_DIR ${sources}/libimagequant
  BUILD_IN_SOURCE OFF
  BINARY_DIR ${windowsLibraries}/libimagequant
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E copy_directory <SOURCE_DIR> <BINARY_DIR>
  COMMAND ${CMAKE_COMMAND} -E chdir <BINARY_DIR> ./configure --enable-sse
          CC=${CMAKE_C_COMPILER} "CFLAGS=${libraryFlags}"
  BUILD_COMMAND ${ORVESSA_MAKE} -C <BINARY_DIR> static AR=${ORVESSA_MINGW_PREFIX}-ar
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${prefix}/lib ${prefix}/include
  COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libimagequant.a ${prefix}/lib
  COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libimagequant.h ${prefix}/include
  BUILD_BYPRODUCTS ${prefix}/lib/libimagequant.a)

# Imported targets under the Linux build's names; their include folder must
# exist before the libraries are built.
file(MAKE_DIRECTORY ${prefix}/include)
function(orvessa_windows_library name file project)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${prefix}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
  add_dependencies(${name} ${project})
endfunction()
orvessa_windows_library(ZLIB::ZLIB libz.a windows_zlib)
orvessa_windows_library(PNG::PNG libpng16.a windows_png)
set_property(TARGET PNG::PNG PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
orvessa_windows_library(JPEG::JPEG libjpeg.a windows_jpeg)
orvessa_windows_library(PkgConfig::IMAGEQUANT libimagequant.a windows_imagequant)

# stb's resampler is one header, from Debian's source package of the libstb
# the Linux build links; its code, which libstb holds on Linux, compiled
# here once.
set(stbSource ${windowsLibraries}/stb/stb_image_resize.c)
file(WRITE ${stbSource}.new "#define STB_IMAGE_RESIZE_IMPLEMENTATION\n#include <stb_image_resize.h>\n")
file(COPY_FILE ${stbSource}.new ${stbSource} ONLY_IF_DIFFERENT)
add_library(orvessa_windows_stb STATIC ${stbSource})
# Newer stb keeps the first resampler in deprecated/ (Debian 13's source),
# where Debian's package still installs it from.
target_include_directories(orvessa_windows_stb SYSTEM PUBLIC ${sources}/libstb ${sources}/libstb/deprecated)
target_compile_options(orvessa_windows_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS orvessa_windows_stb)

# giflib is a handful of C files with a plain Makefile: its library's
# sources (the Makefile's SOURCES: the decoder, the encoder, the colour-map
# and error helpers) compiled here, from Debian's source with its patches.
# The decoder and encoder are in every version; the helpers as each has them.
set(gifSources ${sources}/giflib/dgif_lib.c ${sources}/giflib/egif_lib.c)
foreach(helper gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
  if(EXISTS ${sources}/giflib/${helper})
    list(APPEND gifSources ${sources}/giflib/${helper})
  endif()
endforeach()
add_library(orvessa_windows_gif STATIC ${gifSources})
target_include_directories(orvessa_windows_gif SYSTEM PUBLIC ${sources}/giflib)
target_compile_options(orvessa_windows_gif PRIVATE -w -O2 -ffile-prefix-map=${debianSources}=.)
add_library(GIF::GIF ALIAS orvessa_windows_gif)

# Which Debian source package each archive linked into orvessa-data.exe
# was built from: scripts/package-windows finds the archives in the exes'
# link maps and takes each one's licence (debian/copyright) and source
# from here.
file(WRITE ${windowsLibraries}/library-sources.new
  "libz.a zlib\nlibpng16.a libpng1.6\nlibjpeg.a libjpeg-turbo\nlibimagequant.a libimagequant\n"
  "liborvessa_windows_stb.a libstb\nliborvessa_windows_gif.a giflib\n")
file(COPY_FILE ${windowsLibraries}/library-sources.new ${windowsLibraries}/library-sources ONLY_IF_DIFFERENT)
