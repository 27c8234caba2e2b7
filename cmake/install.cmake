# What an integrator gets. cmake --install <tree> [--strip] --prefix <folder> lays out
#   bin/                   qarnvod.dll, the five libraries it imports, the sample host
#   include/               qarnvod.h
#   lib/                   qarnvod.def, and import libraries: libqarnvod.dll.a (mingw) and
#                          qarnvod.lib (Microsoft's linker)
#   share/doc/qarnvod/     README.md, CHANGELOG.md, docs/integration.md and the screenshots
# and CPack packs that as qarnvod-<version>-win32.zip (and an NSIS installer where makensis is
# installed). tools/package.sh makes the ZIP from a fresh clone.

install(TARGETS qarnvod RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(TARGETS qarnvod-host RUNTIME DESTINATION bin)
# The stand-ins go beside the plug-in; their own import libraries are of no use to a host.
foreach(standin standin_brastel standin_velunor standin_tamsic standin_nuvaro standin_tresk)
    if(TARGET ${standin})
        install(TARGETS ${standin} RUNTIME DESTINATION bin
                ARCHIVE DESTINATION lib/standins COMPONENT standin_import_libraries
                        EXCLUDE_FROM_ALL)
    endif()
endforeach()
install(FILES ${QARNVOD_PUBLIC_HEADER} DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/plugin/qarnvod.def DESTINATION lib)

# A mingw tree makes Microsoft's import library from the .def as well (Microsoft's own linker
# makes it in a Visual C++ tree).
if(NOT MSVC)
    find_program(QARNVOD_LLVM_DLLTOOL NAMES llvm-dlltool)
    if(QARNVOD_LLVM_DLLTOOL)
        set(msvc_import_library ${CMAKE_BINARY_DIR}/lib/qarnvod.lib)
        add_custom_command(OUTPUT ${msvc_import_library}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
            COMMAND ${QARNVOD_LLVM_DLLTOOL} -m i386 -d ${CMAKE_SOURCE_DIR}/plugin/qarnvod.def
                    -l ${msvc_import_library}
            DEPENDS ${CMAKE_SOURCE_DIR}/plugin/qarnvod.def
            COMMENT "Making qarnvod.lib for Microsoft's linker" VERBATIM)
        add_custom_target(qarnvod_msvc_import_library ALL DEPENDS ${msvc_import_library})
        install(FILES ${msvc_import_library} DESTINATION lib)
    else()
        message(WARNING "llvm-dlltool not found: the install tree gets no qarnvod.lib "
                        "(Debian package llvm; tools/setup.sh installs it)")
    endif()
endif()

set(doc_dir share/doc/qarnvod)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${doc_dir})
# The README's pictures and links point into docs/.
file(GLOB screenshots ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${CMAKE_SOURCE_DIR}/docs/integration.md ${screenshots} DESTINATION ${doc_dir}/docs)

set(CPACK_PACKAGE_NAME qarnvod)
set(CPACK_PACKAGE_VENDOR "qarnvod developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "qarnvod video-on-demand playback plug-in for 32-bit Windows")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME qarnvod-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_INSTALL_DIRECTORY qarnvod)
set(CPACK_STRIP_FILES ON)
# One installation for every generator: what cmake --install installs, nothing of the excluded
# components (an NSIS installer would otherwise offer those as well).
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_GENERATOR ZIP)
find_program(QARNVOD_MAKENSIS NAMES makensis)
if(QARNVOD_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_DISPLAY_NAME "qarnvod ${PROJECT_VERSION}")
    set(CPACK_NSIS_PACKAGE_NAME "qarnvod ${PROJECT_VERSION}")
endif()
include(CPack)
