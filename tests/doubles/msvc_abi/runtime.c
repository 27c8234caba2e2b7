/* What the compiler may call on its own in a build without a C runtime. */
#include <stddef.h>

void* memcpy(void* to, const void* from, size_t n) {
    unsigned char* t = (unsigned char*)to;
    const unsigned char* f = (const unsigned char*)from;
    while (n-- > 0)
        *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t n) {
    unsigned char* t = (unsigned char*)to;
    const unsigned char* f = (const unsigned char*)from;
    if (t < f) {
        while (n-- > 0)
            *t++ = *f++;
    } else {
        while (n-- > 0)
            t[n] = f[n];
    }
    return to;
}

void* memset(void* to, int value, size_t n) {
    unsigned char* t = (unsigned char*)to;
    while (n-- > 0)
        *t++ = (unsigned char)value;
    return to;
}

/* A pure virtual call in an object under construction: never expected here. */
int _purecall(void) {
    return 0;
}
