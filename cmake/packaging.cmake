# What `cmake --install` lays out on Linux, and the Debian package CPack
# makes of it (scripts/package-deb): the program and the tool, the sample
# data they read, the desktop entry and icons, the AppStream metainfo, the
# manual pages, the copyright and changelog. Both lay out the same files
# (scripts/test-package compares them).
include(GNUInstallDirs)

# Directories the install makes are 755 whatever the umask, so two builds
# give the same package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(packagingOut ${CMAKE_BINARY_DIR}/packaging)
# Made now: Make, unlike Ninja, does not make a command's output folder.
file(MAKE_DIRECTORY ${packagingOut})
# The package's name, not the project's capitalised one.
set(docDir ${CMAKE_INSTALL_DATADIR}/doc/orvessa)
set(ORVESSA_DEB_MAINTAINER "Orvessa developers <developers@orvessa.invalid>")

# The changelog's newest version must be the one being built, or the
# package would describe another release. Its date is the release's: both
# manual pages carry it, so they read as one set and a build of one commit
# gives the same pages at any time.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md changelogHeadings REGEX "^## ")
list(GET changelogHeadings 0 newestHeading)
if(NOT newestHeading MATCHES "^## ${PROJECT_VERSION} - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  message(FATAL_ERROR "CHANGELOG.md's newest section is '${newestHeading}', not version ${PROJECT_VERSION} - YYYY-MM-DD")
endif()
set(ORVESSA_RELEASE_DATE ${CMAKE_MATCH_1})

# The Debian release a package is built for, from the building system's
# os-release ("deb12" on Debian 12, "ubuntu24.04" on Ubuntu 24.04): its
# libraries' names and versions are that release's, so its package is
# named and versioned for it, as backports and third-party archives do
# ("1.1.0~deb12"). The tilde sorts it below a plain 1.1.0, so a build of
# the same version that the release itself might carry one day replaces
# it, and a Debian 12 package is replaced by the Debian 13 one on upgrade.
set(ORVESSA_DEB_RELEASE "" CACHE STRING "Release tag of the Debian package's version (deb12); empty: from /etc/os-release")
set(ORVESSA_DEB_DISTRIBUTION unstable)
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release osRelease REGEX "^(ID|VERSION_ID|VERSION_CODENAME)=")
  set(osId "")
  set(osVersion "")
  foreach(line IN LISTS osRelease)
    if(line MATCHES "^([A-Z_]+)=\"?([^\"]*)\"?$")
      set(os_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(os_VERSION_CODENAME)
    set(ORVESSA_DEB_DISTRIBUTION ${os_VERSION_CODENAME})
  endif()
  if(NOT ORVESSA_DEB_RELEASE AND os_ID)
    string(REGEX REPLACE "^debian$" "deb" releasePrefix "${os_ID}")
    # A testing or unstable system has no number, only its name.
    if(os_VERSION_ID)
      set(ORVESSA_DEB_RELEASE ${releasePrefix}${os_VERSION_ID})
    elseif(os_VERSION_CODENAME)
      set(ORVESSA_DEB_RELEASE ${releasePrefix}${os_VERSION_CODENAME})
    endif()
  endif()
endif()
string(REGEX REPLACE "[^A-Za-z0-9.+]" "" ORVESSA_DEB_RELEASE "${ORVESSA_DEB_RELEASE}")
if(ORVESSA_DEB_RELEASE)
  set(ORVESSA_DEB_VERSION ${PROJECT_VERSION}~${ORVESSA_DEB_RELEASE})
else()
  set(ORVESSA_DEB_VERSION ${PROJECT_VERSION})
endif()

# The AppStream id, reverse-DNS as software centres want it; the desktop
# entry and the metainfo are named by it.
set(ORVESSA_APP_ID invalid.orvessa.orvessa)

# Made at build time, the same for every prefix: orvessa-data's page (from
# the tool's own help texts, by our own script, so no tool beyond the
# build's is needed), the Debian changelog and the AppStream metainfo (both
# from CHANGELOG.md). Compressed as Debian wants: gzip -9 without the
# file's name and time.
set(packagingBuilt ${packagingOut}/orvessa-data.1.gz ${packagingOut}/changelog.gz
    ${packagingOut}/${ORVESSA_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${packagingOut}/orvessa-data.1.gz
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/orvessa-data-man $<TARGET_FILE:orvessa-data>
          ${CMAKE_SOURCE_DIR}/packaging/orvessa-data.1.in ${ORVESSA_RELEASE_DATE} ${PROJECT_VERSION}
          ${packagingOut}/orvessa-data.1.gz
  DEPENDS orvessa-data ${CMAKE_SOURCE_DIR}/packaging/orvessa-data-man
          ${CMAKE_SOURCE_DIR}/packaging/orvessa-data.1.in
  VERBATIM)
add_custom_command(OUTPUT ${packagingOut}/changelog.gz
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/debian-changelog ${CMAKE_SOURCE_DIR}/CHANGELOG.md orvessa
          ${ORVESSA_DEB_MAINTAINER} ${ORVESSA_DEB_VERSION} ${ORVESSA_DEB_DISTRIBUTION} changelog
  COMMAND gzip -9nf changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/packaging/debian-changelog
  WORKING_DIRECTORY ${packagingOut}
  VERBATIM)
add_custom_command(OUTPUT ${packagingOut}/${ORVESSA_APP_ID}.metainfo.xml
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/appstream-metainfo ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          ${CMAKE_SOURCE_DIR}/packaging/orvessa.metainfo.xml.in ${ORVESSA_APP_ID}
          ${packagingOut}/${ORVESSA_APP_ID}.metainfo.xml
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/packaging/appstream-metainfo
          ${CMAKE_SOURCE_DIR}/packaging/orvessa.metainfo.xml.in
  VERBATIM)
add_custom_target(packaging_files ALL DEPENDS ${packagingBuilt})

# An install from a build folder that lacks any of it stops before it
# copies a file, so it never leaves half an install behind.
set(missingCheck "")
foreach(input $<TARGET_FILE:orvessa> $<TARGET_FILE:orvessa-data> ${ORVESSA_SAMPLE_DIR}/data/vrq.bmp
        ${packagingBuilt})
  string(APPEND missingCheck "if(NOT EXISTS \"${input}\")
    message(FATAL_ERROR \"${input} is not built yet: build everything first (cmake --build ${CMAKE_BINARY_DIR}), then install\")
  endif()
")
endforeach()
install(CODE "${missingCheck}")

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

# Written at install time, for the prefix installed to (the package's /usr,
# or the one given to `cmake --install --prefix`): the desktop entry and
# orvessa(6), which name the program and its data folder there
# (packaging/install-prefixed.cmake). CPack installs with DESTDIR, so the
# prefix stays the package's.
install(CODE "set(ORVESSA_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(ORVESSA_APP_ID ${ORVESSA_APP_ID})
  set(ORVESSA_VERSION ${PROJECT_VERSION})
  set(ORVESSA_RELEASE_DATE ${ORVESSA_RELEASE_DATE})
  set(ORVESSA_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ORVESSA_DATADIR ${CMAKE_INSTALL_DATADIR})
  set(ORVESSA_MANDIR ${CMAKE_INSTALL_MANDIR})
  include(\"${CMAKE_SOURCE_DIR}/packaging/install-prefixed.cmake\")")
foreach(size 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/orvessa-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME orvessa.png)
endforeach()
install(FILES ${packagingOut}/orvessa-data.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packagingOut}/${ORVESSA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
set(CPACK_PACKAGE_VERSION ${ORVESSA_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvessa developers")
set(CPACK_PACKAGE_CONTACT ${ORVESSA_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "palettised 2D game screens and a spinning cube in OpenGL 1.1")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvessa opens an 800 x 600 window with a spinning textured cube and, in
front of it, a 640 x 480 game screen that a background thread decodes from
a pair of files: one byte a pixel and a 256-colour map. Keys switch the
screen and go fullscreen.

orvessa-data makes and inspects the data folder: it writes the sample
screens, turns a PNG, JPEG, BMP, GIF, PCX, LBM or TGA picture into a
screen (an indexed one keeping its colour map, any other reduced to 256
colours by libimagequant or put onto a game's given colour map), exports
a screen as a PNG and checks a folder.")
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
