# Robustness of the real program end to end: broken and changing data files,
# no display, and stress runs of keys, switches and closes (all e2e, so the
# ThreadSanitizer stage runs them too).
add_library(orvessa_test_reliability STATIC support/reliability_support.cpp)
# The real message box, for reference boxes drawn from the test itself.
target_link_libraries(orvessa_test_reliability PUBLIC orvessa_test_shell orvessa_platform
                      orvessa_platform_seams)
target_compile_definitions(orvessa_test_reliability PRIVATE ${ORVESSA_TEST_DEFINES})

orvessa_add_test(e2e_badfiles_test e2e
  SOURCES e2e_badfiles_test.cpp
  LIBS orvessa_test_reliability)
orvessa_add_test(e2e_stress_test e2e
  SOURCES e2e_stress_test.cpp
  LIBS orvessa_test_reliability)
add_dependencies(e2e_badfiles_test orvessa)
add_dependencies(e2e_stress_test orvessa)
