# Application shell: the window procedure and the render window in-process
# under a private Xvfb with the recording seams (gl), and the real program
# driven through the X server (e2e).
add_library(orvessa_test_shell STATIC support/e2e_support.cpp)
target_link_libraries(orvessa_test_shell PUBLIC orvessa_screen orvessa_xdriver orvessa_test_xvfb orvessa_sample_data)

orvessa_add_test(window_proc_test gl
  SOURCES window_proc_test.cpp
  LIBS orvessa_window orvessa_test_shell orvessa_test_seams)
orvessa_add_test(render_window_test gl
  SOURCES render_window_test.cpp
  LIBS orvessa_window orvessa_test_shell orvessa_test_seams)
orvessa_add_test(e2e_test e2e
  SOURCES e2e_test.cpp
  LIBS orvessa_test_shell)
# The program itself must be built before its end-to-end tests run.
add_dependencies(e2e_test orvessa)
