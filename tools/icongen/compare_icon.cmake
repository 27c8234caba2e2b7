# Draws the icon into the build tree and fails unless it equals the checked-in one byte for byte.
execute_process(COMMAND ${ICONGEN} ${GENERATED} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
    message(FATAL_ERROR "icongen failed (${drawn})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GENERATED} ${CHECKED_IN}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${CHECKED_IN} differs from what icongen draws (${GENERATED}); "
                        "rebuild it with the 'update_icon' target")
endif()
