# The Windows build's products: Caldrise.scr with its data folder beside it, its tests (run under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR) and its installer.

# A screensaver is a GUI executable named .scr; the data folder is made by the native forge.
set_target_properties(caldrise PROPERTIES OUTPUT_NAME Caldrise SUFFIX .scr WIN32_EXECUTABLE ON)

# Its icon (forged with the data files), version and description, compiled by windres. The version
# is the one the program prints, read from its source.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/src/host/options.cpp CALDRISE_VERSION_LINE REGEX "kCaldriseVersion = ")
string(REGEX MATCH "\"([0-9]+)\\.([0-9]+)\\.([0-9]+)\"" CALDRISE_VERSION_QUOTED "${CALDRISE_VERSION_LINE}")
set(CALDRISE_VERSION_MAJOR ${CMAKE_MATCH_1})
set(CALDRISE_VERSION_MINOR ${CMAKE_MATCH_2})
set(CALDRISE_VERSION_PATCH ${CMAKE_MATCH_3})
set(CALDRISE_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
if(NOT CALDRISE_VERSION_QUOTED)
  message(FATAL_ERROR "no version found in src/host/options.cpp")
endif()
set(CALDRISE_ICON ${CMAKE_BINARY_DIR}/generated/forge/Caldrise.ico)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/caldrise.rc.in ${CMAKE_BINARY_DIR}/generated/caldrise.rc @ONLY)
target_sources(caldrise PRIVATE ${CMAKE_BINARY_DIR}/generated/caldrise.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/caldrise.rc PROPERTIES OBJECT_DEPENDS ${CALDRISE_ICON})
add_dependencies(glview host-tools)   # its font table comes from the native generator

# The scene's frame times at fixed moments of the show, the same program as the Linux bench's.
add_executable(caldrise-frame-times bench/frame_times.cpp)
target_link_libraries(caldrise-frame-times PRIVATE scene intro glview assets kit platform)

if(CALDRISE_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

# CaldriseSetup.exe (NSIS, 64-bit): the screensaver and its data folder where the system's Screen
# Saver settings find them, with an uninstaller.
find_program(MAKENSIS makensis REQUIRED)
set(CALDRISE_SETUP ${CMAKE_BINARY_DIR}/CaldriseSetup.exe)
# It installs the executable without its debugging information (a seventh of the size).
add_custom_command(OUTPUT ${CALDRISE_SETUP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND ${CMAKE_STRIP} -o ${CMAKE_BINARY_DIR}/package/Caldrise.scr $<TARGET_FILE:caldrise>
  COMMAND ${MAKENSIS} -V2 -DBUILD_DIR=${CMAKE_BINARY_DIR} -DOUT_FILE=${CALDRISE_SETUP}
          ${PROJECT_SOURCE_DIR}/data/windows/installer.nsi
  DEPENDS caldrise caldrise-data ${PROJECT_SOURCE_DIR}/data/windows/installer.nsi
          ${CMAKE_BINARY_DIR}/Caldrise/Caldrise.dat ${CMAKE_BINARY_DIR}/Caldrise/logo.dat
          ${CMAKE_BINARY_DIR}/Caldrise/caldrise.str
  COMMENT "Packing the installer CaldriseSetup.exe"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${CALDRISE_SETUP})
