# What makes an exe a proper Windows program: a version resource from the
# project's one version number, the program's icon and an application
# manifest, compiled by windres into the exe. The link also writes a map
# beside the exe (FILE.map): the archives and objects linked into it, from
# which scripts/package-windows finds the licences the zip owes.
#   orvessa_windows_resources(TARGET FILE DESCRIPTION)
#
# The manifest runs the exe as whoever starts it (asInvoker), names Windows 7
# to 11 as the systems it was made for, and declares the exe DPI-unaware on
# purpose: on a scaled display Windows then enlarges the 800 x 600 window as
# a whole, so it keeps the size the program asks for; a DPI-aware window of
# 800 x 600 physical pixels would come out small, and the program draws at a
# fixed size.
set(ORVESSA_RESOURCE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

# The version as text and as the four numbers Windows keeps (major, minor,
# patch, 0), for the resources and the test that reads them back.
set(ORVESSA_WINDOWS_VERSION ${PROJECT_VERSION})
string(REGEX MATCHALL "[0-9]+" ORVESSA_WINDOWS_VERSION_NUMBERS "${ORVESSA_WINDOWS_VERSION}.0.0.0")
list(SUBLIST ORVESSA_WINDOWS_VERSION_NUMBERS 0 4 ORVESSA_WINDOWS_VERSION_NUMBERS)

function(orvessa_windows_resources target file description)
  string(JOIN "," ORVESSA_RESOURCE_COMMAS ${ORVESSA_WINDOWS_VERSION_NUMBERS})
  string(JOIN "." ORVESSA_RESOURCE_VERSION ${ORVESSA_WINDOWS_VERSION_NUMBERS})
  set(ORVESSA_RESOURCE_VERSION_TEXT ${ORVESSA_WINDOWS_VERSION})
  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright" LIMIT_COUNT 1)
  set(ORVESSA_RESOURCE_COPYRIGHT "${copyright}")
  set(ORVESSA_RESOURCE_FILE ${file})
  get_filename_component(ORVESSA_RESOURCE_NAME ${file} NAME_WE)
  set(ORVESSA_RESOURCE_DESCRIPTION "${description}")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  # The compiled resource keeps the files' contents, not their paths.
  set(ORVESSA_RESOURCE_ICON ${ORVESSA_RESOURCE_TEMPLATES}/orvessa.ico)
  set(ORVESSA_RESOURCE_MANIFEST ${folder}/${ORVESSA_RESOURCE_NAME}.manifest)
  configure_file(${ORVESSA_RESOURCE_TEMPLATES}/orvessa.manifest.in ${ORVESSA_RESOURCE_MANIFEST} @ONLY)
  configure_file(${ORVESSA_RESOURCE_TEMPLATES}/orvessa.rc.in ${folder}/${ORVESSA_RESOURCE_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${ORVESSA_RESOURCE_NAME}.rc)
  set_property(SOURCE ${folder}/${ORVESSA_RESOURCE_NAME}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${ORVESSA_RESOURCE_ICON} ${ORVESSA_RESOURCE_MANIFEST})
  target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
endfunction()
