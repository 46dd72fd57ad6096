# The Windows build's products: Caldrise.scr with its data folder beside it, its tests (run under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR) and its installer.

# A screensaver is a GUI executable named .scr; the data folder is made by the native forge.
set_target_properties(caldrise PROPERTIES OUTPUT_NAME Caldrise SUFFIX .scr WIN32_EXECUTABLE ON)
add_dependencies(glview host-tools)   # its font table comes from the native generator

if(CALDRISE_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
