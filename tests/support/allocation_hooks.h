#pragma once
// Stands in for the C library's allocation functions so that a program can count every heap
// allocation of its process: every thread, every allocation function (operator new reaches
// malloc or the aligned functions). Each one calls countAllocation(), which the including program
// defines, then the C library's own. Include it in one file of a program only, and never in a
// sanitizer build: the sanitizers bring allocators of their own. They are noexcept as the C
// library declares them, so that headers which declare some of them again (mm_malloc.h) agree.
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

void countAllocation();

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void* __libc_valloc(size_t);
extern "C" void* __libc_pvalloc(size_t);

extern "C" void* malloc(size_t n) noexcept
{
    countAllocation();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) noexcept
{
    countAllocation();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) noexcept
{
    countAllocation();
    return __libc_realloc(p, n);
}
extern "C" void* memalign(size_t alignment, size_t n) noexcept
{
    countAllocation();
    return __libc_memalign(alignment, n);
}
extern "C" void* aligned_alloc(size_t alignment, size_t n) noexcept
{
    countAllocation();
    return __libc_memalign(alignment, n);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t n) noexcept
{
    countAllocation();
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}
extern "C" void* valloc(size_t n) noexcept
{
    countAllocation();
    return __libc_valloc(n);
}
extern "C" void* pvalloc(size_t n) noexcept
{
    countAllocation();
    return __libc_pvalloc(n);
}
