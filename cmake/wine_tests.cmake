# Windows test programs under Wine. Each test runs through tools/wine-run.sh in a CTest slot of
# its own (resource group "wine:1"): tools/test.sh starts the slots (tools/wine-env.sh) and
# hands CTest their resource spec file, so that tests reading the screen, the clipboard or the
# focus run side by side without meeting. The test lists are read under Wine when CTest starts,
# not at build time.
include(GoogleTest) # in every directory that registers tests: it sets the discovery script there

# The UBSan tree's tests carry its name in front, so that both cross trees run in one CTest pool
# and a result says which build it came from.
set(QARNVOD_WINE_TREE_PREFIX "")
if(QARNVOD_UBSAN_TRAP)
    set(QARNVOD_WINE_TREE_PREFIX "ubsan.")
endif()

# qarnvod_wine_tests(<target> PREFIX <name> [FILTER <gtest filter>] [ENVIRONMENT <VAR=value>]
#                    [COST <seconds>] [DISC <gtest filter>])
# registers the program's tests as [ubsan.]<name>.<Suite>.<Test>, each with a slot and two
# minutes. COST: about how long its longest tests take; CTest starts tests of a higher cost first,
# so that the long ones do not start last and keep the run going alone (until a run has measured
# every test: a fresh tree has no figures). DISC: the tests of the filter play the DVD-Video disc
# of the run (test_disc.cmake): they wait for the fixture that makes it and find it in their
# environment, the others start at once.
function(qarnvod_wine_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;FILTER;ENVIRONMENT;COST;DISC" "")
    get_filename_component(launcher ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/wine-run.sh ABSOLUTE)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher})
    set(filter)
    if(arg_FILTER)
        set(filter TEST_FILTER ${arg_FILTER})
    elseif(arg_DISC)
        set(filter TEST_FILTER -${arg_DISC})
    endif()
    set(environment)
    if(arg_ENVIRONMENT)
        set(environment ENVIRONMENT ${arg_ENVIRONMENT})
    endif()
    set(cost)
    if(arg_COST)
        set(cost COST ${arg_COST})
    endif()
    gtest_discover_tests(${target}
        TEST_PREFIX "${QARNVOD_WINE_TREE_PREFIX}${arg_PREFIX}."
        ${filter}
        TEST_LIST ${target}_${arg_PREFIX}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES RESOURCE_GROUPS wine:1 TIMEOUT 120 ${environment} ${cost})
    if(arg_DISC)
        include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_disc.cmake)
        gtest_discover_tests(${target}
            TEST_PREFIX "${QARNVOD_WINE_TREE_PREFIX}${arg_PREFIX}."
            TEST_FILTER ${arg_DISC}
            TEST_LIST ${target}_${arg_PREFIX}_disc
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES RESOURCE_GROUPS wine:1 TIMEOUT 120 ${cost}
                       FIXTURES_REQUIRED ${QARNVOD_DVD_FIXTURE}
                       ENVIRONMENT ${QARNVOD_DVD_ENVIRONMENT})
    endif()
endfunction()

# qarnvod_runtime_dependencies(<program> <target>...): what a test program loads or starts at run
# time is built with it. With Ninja the program's link waits for the targets' files, so that its
# compiles start at once (add_dependencies holds every compile of the program back until the
# targets are built); a utility target stands for the files of its QARNVOD_RUNTIME_FILES property
# and must be defined before. Other generators take add_dependencies.
function(qarnvod_runtime_dependencies program)
    if(NOT CMAKE_GENERATOR MATCHES "Ninja")
        add_dependencies(${program} ${ARGN})
        return()
    endif()
    set(files)
    foreach(target ${ARGN})
        set(group)
        if(TARGET ${target})
            get_target_property(group ${target} QARNVOD_RUNTIME_FILES)
        endif()
        if(group)
            list(APPEND files ${group})
        else()
            list(APPEND files $<TARGET_FILE:${target}>)
        endif()
    endforeach()
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${files})
endfunction()
