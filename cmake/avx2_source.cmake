# qarnvod_avx2_source(FILE): FILE, in the calling folder's targets, compiled for AVX2. Its code
# runs only after a check of the processor at run time; the rest of the tree stays at its
# baseline (SSE2 in the 32-bit Windows build).
function(qarnvod_avx2_source file)
    if(MSVC)
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS /arch:AVX2)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -mavx2)
    endif()
endfunction()
