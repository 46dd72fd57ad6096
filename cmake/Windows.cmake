# The Windows build (cross-compiled with MinGW-w64, see mingw-w64-x86_64.cmake). The tools that
# only run on the build machine (the forge that makes the data files and the generated source, the
# status log's font generator) are built natively in a build of their own under this one, and run
# from there; everything else is built for the target.
include(ExternalProject)

# CALDRISE_HOST_TOOLS may name a native build that has them already (scripts/test passes the Linux
# build): the forge's output is the same bytes from either.
set(CALDRISE_HOST_TOOLS "" CACHE PATH "A native build folder with caldrise-forge and logfont_gen; empty: build them here")
if(CALDRISE_HOST_TOOLS)
  set(CALDRISE_HOST_FORGE ${CALDRISE_HOST_TOOLS}/caldrise-forge)
  set(CALDRISE_HOST_LOGFONT ${CALDRISE_HOST_TOOLS}/logfont_gen)
  add_custom_target(host-tools
    COMMAND ${CMAKE_COMMAND} --build ${CALDRISE_HOST_TOOLS} --target caldrise-forge logfont_gen
    BYPRODUCTS ${CALDRISE_HOST_FORGE} ${CALDRISE_HOST_LOGFONT})
else()
  set(CALDRISE_HOST_BUILD ${CMAKE_BINARY_DIR}/host)
  set(CALDRISE_HOST_FORGE ${CALDRISE_HOST_BUILD}/caldrise-forge)
  set(CALDRISE_HOST_LOGFONT ${CALDRISE_HOST_BUILD}/logfont_gen)
  ExternalProject_Add(host-tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CALDRISE_HOST_BUILD}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCALDRISE_TESTS=OFF -DCALDRISE_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${CALDRISE_HOST_BUILD} --target caldrise-forge logfont_gen
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${CALDRISE_HOST_FORGE} ${CALDRISE_HOST_LOGFONT})
endif()
foreach(tool caldrise-forge logfont_gen)
  add_executable(${tool} IMPORTED GLOBAL)
endforeach()
set_target_properties(caldrise-forge PROPERTIES IMPORTED_LOCATION ${CALDRISE_HOST_FORGE})
set_target_properties(logfont_gen PROPERTIES IMPORTED_LOCATION ${CALDRISE_HOST_LOGFONT})

# Unicode Win32 API; no min/max macros to clash with the standard library.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
