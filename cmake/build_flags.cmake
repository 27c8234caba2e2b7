# Compiler checks, given to each of our targets (target_link_libraries(<target> PRIVATE ...)),
# never to a directory: third-party code built in the tree (GoogleTest) keeps its own flags, and a
# benchmark can take the warnings without the sanitizers.
#   qarnvod_warnings    the warning level; warnings are errors with QARNVOD_WARNINGS_AS_ERRORS
#                       (tools/test.sh and CI turn it on).
#   qarnvod_sanitizers  AddressSanitizer and UBSan in the native tree, with libFuzzer's
#                       instrumentation in a fuzzing tree; in a Windows build, UBSan in trap
#                       mode with QARNVOD_UBSAN_TRAP (build/win32-ubsan of tools/test.sh), else
#                       nothing.
#   qarnvod_test_program  for the test programs' own code and the test doubles (not the code they
#                       test): -Og with line tables only (-g1: backtraces keep file and line),
#                       about three times quicker to compile than the tree's -O2 -g.
option(QARNVOD_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(QARNVOD_UBSAN_TRAP "Windows build: UBSan checks that trap" OFF)

add_library(qarnvod_warnings INTERFACE)
set(code_languages "$<COMPILE_LANGUAGE:C,CXX>")
if(MSVC)
    target_compile_options(qarnvod_warnings INTERFACE
        "$<${code_languages}:/W4>"
        "$<$<AND:${code_languages},$<BOOL:${QARNVOD_WARNINGS_AS_ERRORS}>>:/WX>")
else()
    target_compile_options(qarnvod_warnings INTERFACE
        "$<${code_languages}:-Wall;-Wextra>"
        "$<$<AND:${code_languages},$<BOOL:${QARNVOD_WARNINGS_AS_ERRORS}>>:-Werror>")
endif()

add_library(qarnvod_sanitizers INTERFACE)
if(QARNVOD_FUZZ)
    target_compile_options(qarnvod_sanitizers INTERFACE -g -O1 -fno-omit-frame-pointer
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    target_link_options(qarnvod_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(NOT WIN32)
    target_compile_options(qarnvod_sanitizers INTERFACE -fsanitize=address,undefined
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(qarnvod_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(QARNVOD_UBSAN_TRAP AND NOT MSVC)
    # Trap mode needs no run-time library (mingw has none): a failed check executes an illegal
    # instruction, which the test programs report as a crash.
    target_compile_options(qarnvod_sanitizers INTERFACE -fsanitize=undefined,float-cast-overflow
        -fsanitize-undefined-trap-on-error)
endif()

add_library(qarnvod_test_program INTERFACE)
if(NOT MSVC)
    target_compile_options(qarnvod_test_program INTERFACE "$<${code_languages}:-Og;-g1>")
endif()
unset(code_languages)
