# Resource script of qarnvod.dll (menu 101, icon group 102, version information).
set(QARNVOD_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/qarnvod.rc)
