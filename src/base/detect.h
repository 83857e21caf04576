/* Compile-time description of the target. */
#ifndef BASE_DETECT_H
#define BASE_DETECT_H

#if !defined(__linux__)
#error "only Linux targets are supported"
#endif

#define CONF_FAMILY_UNIX 1
#define CONF_FAMILY_STRING "unix"
#define CONF_PLATFORM_LINUX 1
#define CONF_PLATFORM_STRING "linux"

#if defined(__x86_64__)
/* One of the two architecture macros is defined, never both, chosen from the compiler's own target
   macros; a target matching neither branch stops the build, so later code can test either name
   without a fallback. */
#define CONF_ARCH_AMD64 1
#define CONF_ARCH_STRING "amd64"
#elif defined(__i386__)
#define CONF_ARCH_IA32 1
#define CONF_ARCH_STRING "ia32"
#else
#error "unsupported architecture"
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CONF_ARCH_ENDIAN_LITTLE 1
#define CONF_ARCH_ENDIAN_STRING "little endian"
#else
#error "only little-endian targets are supported"
#endif

#endif
