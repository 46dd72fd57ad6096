# The Win32 backend of the platform layer (included from src/CMakeLists.txt on Windows).
add_library(platform STATIC
  platform/win32/text.cpp
  platform/win32/draw.cpp
  platform/win32/clock.cpp
  platform/win32/system.cpp
  platform/win32/file.cpp
  platform/win32/quitsignal.cpp
  platform/win32/screencovers.cpp
  platform/win32/mutex.cpp
  platform/win32/registry.cpp
  platform/posix/wallclock.cpp
  platform/application.cpp
  platform/overrides.cpp
  platform/window.cpp
  platform/win32/application.cpp
  platform/win32/window.cpp
  platform/win32/display.cpp
  platform/win32/screen.cpp
  platform/win32/glcontext.cpp
  platform/win32/sound.cpp
  platform/win32/preview.cpp
  platform/win32/settingsdialog.cpp
)
target_include_directories(platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(platform PRIVATE opengl32 gdi32 user32 advapi32 shell32 dsound dxguid winmm)
