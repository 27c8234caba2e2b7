# The plug-in's sources, by kind. Pure sources include no windows.h and build natively too.
# qarnvod.h is made from include/qarnvod.h.in (it carries the project's version) into the build
# tree's include folder, which comes first.
set(QARNVOD_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
set(QARNVOD_PUBLIC_HEADER ${QARNVOD_GENERATED_INCLUDE_DIR}/qarnvod.h)
configure_file(${CMAKE_SOURCE_DIR}/include/qarnvod.h.in ${QARNVOD_PUBLIC_HEADER} @ONLY)
set(QARNVOD_INCLUDE_DIRS ${QARNVOD_GENERATED_INCLUDE_DIR} ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)

set(QARNVOD_PURE_SOURCES
    ${CMAKE_SOURCE_DIR}/playlist/Playlist.cpp
    ${CMAKE_SOURCE_DIR}/playlist/list_text.cpp
    ${CMAKE_SOURCE_DIR}/playlist/cp936.cpp
    ${CMAKE_SOURCE_DIR}/video/layout.cpp
    ${CMAKE_SOURCE_DIR}/video/segment_labels.cpp
    ${CMAKE_SOURCE_DIR}/playback/display_name.cpp
    ${CMAKE_SOURCE_DIR}/playback/bmp_file.cpp
    ${CMAKE_SOURCE_DIR}/playback/levels.cpp
    ${CMAKE_SOURCE_DIR}/dvd/timecode.cpp
)

# The stand-in DLLs' targets (standins/), for what needs them built before it runs.
set(QARNVOD_STANDIN_TARGETS standin_brastel standin_nuvaro standin_velunor standin_tamsic
    standin_tresk)

# Everything else of qarnvod.dll: the files that call Windows and the closed libraries.
set(QARNVOD_WINDOWS_SOURCES
    ${CMAKE_SOURCE_DIR}/plugin/commands.cpp
    ${CMAKE_SOURCE_DIR}/plugin/host_memory.cpp
    ${CMAKE_SOURCE_DIR}/plugin/PlayerState.cpp
    ${CMAKE_SOURCE_DIR}/plugin/notify.cpp
    ${CMAKE_SOURCE_DIR}/plugin/guard_seh.cpp
    ${CMAKE_SOURCE_DIR}/plugin/plain_call.cpp
    ${CMAKE_SOURCE_DIR}/plugin/closed_libraries.cpp
    ${CMAKE_SOURCE_DIR}/plugin/startup.cpp
    ${CMAKE_SOURCE_DIR}/plugin/dllmain.cpp
    ${CMAKE_SOURCE_DIR}/playback/open.cpp
    ${CMAKE_SOURCE_DIR}/playback/transport.cpp
    ${CMAKE_SOURCE_DIR}/playback/monitor.cpp
    ${CMAKE_SOURCE_DIR}/playback/settings.cpp
    ${CMAKE_SOURCE_DIR}/playback/snapshot.cpp
    ${CMAKE_SOURCE_DIR}/video/video_window.cpp
    ${CMAKE_SOURCE_DIR}/video/layout_window.cpp
    ${CMAKE_SOURCE_DIR}/video/host_subclass.cpp
    ${CMAKE_SOURCE_DIR}/video/fullscreen.cpp
    ${CMAKE_SOURCE_DIR}/video/input.cpp
    ${CMAKE_SOURCE_DIR}/video/context_menu.cpp
    ${CMAKE_SOURCE_DIR}/playlist/navigation.cpp
    ${CMAKE_SOURCE_DIR}/dvd/dvd_mode.cpp
)
