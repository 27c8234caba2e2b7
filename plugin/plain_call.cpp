/*
 * Calls a function address with no argument or one and returns what it leaves in EAX, with one
 * inline-assembly version for each supported compiler.
 */
#include "plugin/plain_call.h"

#if defined(_MSC_VER) && defined(_M_IX86)

uintptr_t callPlainExport(const void* function) {
    uintptr_t result;
    __asm {
        mov esi, esp
        call function
        mov esp, esi
        mov result, eax
    }
    return result;
}

uintptr_t callPlainExport(const void* function, uintptr_t argument) {
    uintptr_t result;
    // The push lowers ESP by 4. A stdcall callee has removed those 4 bytes on return, a cdecl
    // callee has not; reloading ESP from ESI gives the same value for both.
    __asm {
        mov esi, esp
        push argument
        call function
        mov esp, esi
        mov result, eax
    }
    return result;
}

#elif defined(__GNUC__) && defined(__i386__)

// ESI is callee-saved under both conventions, so it carries the stack pointer across the call.
uintptr_t callPlainExport(const void* function) {
    uintptr_t result;
    __asm__ volatile("movl %%esp, %%esi\n\t"
                     "call *%1\n\t"
                     "movl %%esi, %%esp"
                     : "=a"(result)
                     : "r"(function)
                     : "esi", "ecx", "edx", "memory", "cc");
    return result;
}

uintptr_t callPlainExport(const void* function, uintptr_t argument) {
    uintptr_t result;
    // ESI is overwritten before the operands are read, so the clobber list keeps them out of it.
    __asm__ volatile("movl %%esp, %%esi\n\t"
                     "pushl %2\n\t"
                     "call *%1\n\t"
                     "movl %%esi, %%esp"
                     : "=a"(result)
                     : "r"(function), "r"(argument)
                     : "esi", "ecx", "edx", "memory", "cc");
    return result;
}

#else
#error "callPlainExport needs a 32-bit x86 compiler"
#endif
