# What `cmake --install` lays out on Linux, and the Debian package CPack
# makes of it (scripts/package-deb): the program and the tool, the sample
# data they read, the desktop entry and icons, the manual pages, the
# copyright and changelog.
include(GNUInstallDirs)

# Directories the install makes are 755 whatever the umask, so two builds
# give the same package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The packaged data folder, as the manual page names it.
set(ORVESSA_SHARE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/orvessa)
set(packagingOut ${CMAKE_BINARY_DIR}/packaging)
# The package's name, not the project's capitalised one.
set(docDir ${CMAKE_INSTALL_DATADIR}/doc/orvessa)
set(ORVESSA_DEB_MAINTAINER "Orvessa developers <developers@orvessa.invalid>")

# The changelog's newest version must be the one being built, or the
# package would describe another release.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md changelogHeadings REGEX "^## ")
list(GET changelogHeadings 0 newestHeading)
if(NOT newestHeading MATCHES "^## ${PROJECT_VERSION} - ")
  message(FATAL_ERROR "CHANGELOG.md's newest section is '${newestHeading}', not version ${PROJECT_VERSION}")
endif()

# The manual page's date: SOURCE_DATE_EPOCH's day when it is set (a
# reproducible build), today's otherwise.
string(TIMESTAMP ORVESSA_MAN_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/orvessa.6.in ${packagingOut}/orvessa.6 @ONLY)

# Compressed as Debian wants them: gzip -9 without the file's name and time.
set(packagingGzipped ${packagingOut}/orvessa.6.gz ${packagingOut}/changelog.gz)
add_custom_command(OUTPUT ${packagingOut}/orvessa.6.gz
  COMMAND gzip -9nkf orvessa.6
  DEPENDS ${packagingOut}/orvessa.6
  WORKING_DIRECTORY ${packagingOut}
  VERBATIM)
add_custom_command(OUTPUT ${packagingOut}/changelog.gz
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/debian-changelog ${CMAKE_SOURCE_DIR}/CHANGELOG.md orvessa
          ${ORVESSA_DEB_MAINTAINER} changelog
  COMMAND gzip -9nf changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/packaging/debian-changelog
  WORKING_DIRECTORY ${packagingOut}
  VERBATIM)

# orvessa-data's page is made from its own --help and --version, so it
# cannot fall behind the tool. help2man is wanted only here; a build
# without it installs no page for the tool (scripts/package-deb installs it).
find_program(HELP2MAN help2man)
# help2man dates its page from SOURCE_DATE_EPOCH; it is handed the one
# seen here, so the page is made again when that changes, and a build
# folder kept from an earlier commit gives the same page as a fresh one.
string(TIMESTAMP manEpoch "%s" UTC)
if(HELP2MAN)
  add_custom_command(OUTPUT ${packagingOut}/orvessa-data.1.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${manEpoch}
            sh ${CMAKE_SOURCE_DIR}/packaging/orvessa-data-man ${HELP2MAN} $<TARGET_FILE:orvessa-data>
            ${packagingOut}/orvessa-data.1.gz
    DEPENDS orvessa-data ${CMAKE_SOURCE_DIR}/packaging/orvessa-data-man
    VERBATIM)
  list(APPEND packagingGzipped ${packagingOut}/orvessa-data.1.gz)
  install(FILES ${packagingOut}/orvessa-data.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: orvessa-data's manual page is not made")
endif()
add_custom_target(packaging_files ALL DEPENDS ${packagingGzipped})

install(TARGETS orvessa orvessa-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, as
# Debian's own packages do; plain strip keeps them.
foreach(program orvessa orvessa-data)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endforeach()
# The sample folder as the tool wrote it at build time; the program only
# reads it.
install(DIRECTORY ${ORVESSA_SAMPLE_DIR}/data DESTINATION ${CMAKE_INSTALL_DATADIR}/orvessa)
# The desktop entry is written at install time, so that its Path names the
# data folder of the prefix installed to: the package's /usr, or the one
# given to `cmake --install --prefix`. (CPack installs with DESTDIR, so the
# prefix stays the package's.)
install(CODE "set(ORVESSA_SHARE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/orvessa\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/orvessa.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/orvessa.desktop.in\" \"\${entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")")
foreach(size 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/orvessa-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME orvessa.png)
endforeach()
install(FILES ${packagingOut}/orvessa.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The README with its pictures beside it; the licence texts are in the
# copyright file.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${packagingOut}/changelog.gz
        DESTINATION ${docDir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${docDir}/docs)

# The Debian package. Its dependencies are read off the binaries by
# dpkg-shlibdeps; the file times come from SOURCE_DATE_EPOCH, which
# scripts/package-deb sets from the commit.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvessa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvessa developers")
set(CPACK_PACKAGE_CONTACT ${ORVESSA_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "palettised 2D game screens and a spinning cube in OpenGL 1.1")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvessa opens an 800 x 600 window with a spinning textured cube and, in
front of it, a 640 x 480 game screen that a background thread decodes from
a pair of files: one byte a pixel and a 256-colour map. Keys switch the
screen and go fullscreen.

orvessa-data makes and inspects the data folder: it writes the sample
screens, turns a PNG or JPEG into a screen (reduced to 256 colours by
libimagequant), exports a screen as a PNG and checks a folder.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps those in /usr/games, and this is a graphics
# test-bed run from /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR ON)
include(CPack)
