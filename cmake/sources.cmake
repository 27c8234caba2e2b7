# The plug-in's sources, by kind. Pure sources include no windows.h and build natively too.
set(QARNVOD_INCLUDE_DIRS ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)

set(QARNVOD_PURE_SOURCES
    ${CMAKE_SOURCE_DIR}/playlist/Playlist.cpp
    ${CMAKE_SOURCE_DIR}/playlist/list_text.cpp
    ${CMAKE_SOURCE_DIR}/video/layout.cpp
    ${CMAKE_SOURCE_DIR}/video/segment_labels.cpp
    ${CMAKE_SOURCE_DIR}/playback/display_name.cpp
    ${CMAKE_SOURCE_DIR}/playback/bmp_file.cpp
    ${CMAKE_SOURCE_DIR}/playback/levels.cpp
    ${CMAKE_SOURCE_DIR}/dvd/timecode.cpp
)

# Everything else of qarnvod.dll: the files that call Windows and the closed libraries.
set(QARNVOD_WINDOWS_SOURCES
    ${CMAKE_SOURCE_DIR}/plugin/commands.cpp
)
