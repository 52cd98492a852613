# The platform layer's tests, under their own Xvfb. SDL keeps the display it
# first opened, so each screen (and the run without a display) is a program.
set(ORVESSA_PLATFORM_TEST_LIBS orvessa_test_seams orvessa_platform orvessa_xdriver
    orvessa_test_xvfb OpenGL::GL)

orvessa_add_test(platform_test gl SOURCES platform_test.cpp
                 LIBS ${ORVESSA_PLATFORM_TEST_LIBS})
