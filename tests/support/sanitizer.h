// Whether the tests are built with AddressSanitizer, where that changes what
// a test can see: it keeps SIGSEGV to itself (a re-raised signal is reported
// as a crash of its own) and reserves terabytes of address space, so
// PC_SANITIZER_OWNS_SEGV is defined under it and the tests of either are
// left to other builds.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PC_SANITIZER_OWNS_SEGV 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PC_SANITIZER_OWNS_SEGV 1
#endif
#endif
