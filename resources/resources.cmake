# Resource script of qarnvod.dll (menu 101, icon group 102, version information).
set(QARNVOD_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/qarnvod.rc)

# The script is UTF-8 (its Chinese menu texts); without a code page windres would read each byte
# as a character. It includes qarnvod.h for the command and resource numbers and pulls in the
# icon by name, which the dependency scanner does not see.
if(MSVC)
    set(QARNVOD_RC_CODEPAGE_OPTION "/c65001")
else()
    set(QARNVOD_RC_CODEPAGE_OPTION "--codepage=65001")
endif()
set_source_files_properties(${QARNVOD_RESOURCE_SCRIPT} PROPERTIES
    COMPILE_OPTIONS "${QARNVOD_RC_CODEPAGE_OPTION}"
    INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/resources;${QARNVOD_GENERATED_INCLUDE_DIR}"
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/qarnvod.ico;${QARNVOD_PUBLIC_HEADER}")
