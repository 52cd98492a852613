# Rendering tests: the BMP loader on files made in the test, and the scene
# and frame drawing against Mesa in a hidden window under a private Xvfb.
orvessa_add_test(dib_loader_test unit
  SOURCES dib_loader_test.cpp
  LIBS orvessa_platform orvessa_test_seams)

# The render window's stand-in until the window layer gives the tests one.
add_library(orvessa_test_gl_context STATIC support/gl_context.cpp)
target_link_libraries(orvessa_test_gl_context PUBLIC SDL2::SDL2 OpenGL::GL)

orvessa_add_test(render_test gl
  SOURCES render_test.cpp
  LIBS orvessa_render orvessa_test_seams orvessa_test_gl_context orvessa_test_xvfb orvessa_test_folder
       ${CMAKE_DL_LIBS})

# The cube upload of a bitmap whose rows are no multiple of 4 bytes, under a
# memory checker: a read past the end of the pixel array fails it.
# The one report silenced is the dynamic loader's word-wise strncmp over the
# library search path, read while the GL driver is opened.
find_program(VALGRIND valgrind)
if(VALGRIND AND ORVESSA_SANITIZER STREQUAL "")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/gl_memcheck.supp
"{
   loader-search-path-strncmp
   Memcheck:Addr8
   fun:strncmp
   fun:is_dst
}
")
  add_test(NAME render_cube_upload_memcheck
    COMMAND ${VALGRIND} --error-exitcode=1 --quiet
            --suppressions=${CMAKE_CURRENT_BINARY_DIR}/gl_memcheck.supp
            $<TARGET_FILE:render_test>
            --gtest_filter=RenderTest.CubeTextureOfAThreePixelWideBitmapIsExact)
  set_tests_properties(render_cube_upload_memcheck PROPERTIES LABELS gl TIMEOUT 600)
endif()
