# The platform layer's tests, under their own Xvfb. SDL keeps the display it
# first opened, so each screen (and the run without a display) is a program.
# orvessa_platform comes before the seams it calls, so they resolve after it.
set(ORVESSA_PLATFORM_TEST_LIBS orvessa_platform orvessa_test_seams orvessa_test_xvfb_environment
    orvessa_xdriver orvessa_test_xvfb OpenGL::GL)

orvessa_add_test(platform_test gl SOURCES platform_test.cpp
                 LIBS ${ORVESSA_PLATFORM_TEST_LIBS})
orvessa_add_test(platform_mode16_test gl SOURCES platform_mode16_test.cpp
                 LIBS ${ORVESSA_PLATFORM_TEST_LIBS})
# The real message box and the run without a display: the program's seams.
orvessa_add_test(platform_message_box_test gl SOURCES platform_message_box_test.cpp
                 LIBS orvessa_platform orvessa_platform_seams orvessa_xdriver orvessa_test_xvfb)
orvessa_add_test(platform_png_test unit SOURCES platform_png_test.cpp LIBS orvessa_xdriver)
