#pragma once

// Linux-only names that glibc declares even without _GNU_SOURCE, made errors for the
// Apple-target parse (scripts/apple-parse.sh), which force-includes this after every other
// prefix header. The names that need _GNU_SOURCE (pipe2, accept4, close_range, O_PATH,
// struct ucred, environ, ...) are undeclared there anyway, and a Linux-only header stops at
// its shadow in linux-only/.
//
// The headers that declare the names come first, so that their declarations are behind us.

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#define APPLE_PARSE_TEXT(x) #x
#define APPLE_PARSE_TEXT_OF(x) APPLE_PARSE_TEXT(x)
#define APPLE_PARSE_LINUX_ONLY(name)                                                                                   \
    _Pragma(APPLE_PARSE_TEXT_OF(GCC error APPLE_PARSE_TEXT(name) " is Linux-only: not on macOS")) name

// struct stat's times, st_mtimespec and its siblings on macOS. Poisoned rather than
// redefined: glibc's st_mtime and darwin_libc.h's st_mtimespec, defined before, still expand.
#pragma GCC poison st_atim st_mtim st_ctim

// Peer credentials (getpeereid or LOCAL_PEERCRED on macOS); socket flags at creation (fcntl
// afterwards on macOS).
#undef SO_PEERCRED
#undef SO_PASSCRED
#undef SOCK_CLOEXEC
#undef SOCK_NONBLOCK
#define SO_PEERCRED APPLE_PARSE_LINUX_ONLY(SO_PEERCRED)
#define SO_PASSCRED APPLE_PARSE_LINUX_ONLY(SO_PASSCRED)
#define SOCK_CLOEXEC APPLE_PARSE_LINUX_ONLY(SOCK_CLOEXEC)
#define SOCK_NONBLOCK APPLE_PARSE_LINUX_ONLY(SOCK_NONBLOCK)

// Clocks and timers: macOS has CLOCK_MONOTONIC(_RAW) and CLOCK_UPTIME_RAW, and no POSIX
// timers (dispatch sources or kqueue's EVFILT_TIMER instead).
#undef CLOCK_REALTIME_COARSE
#undef CLOCK_MONOTONIC_COARSE
#undef CLOCK_BOOTTIME
#undef CLOCK_REALTIME_ALARM
#undef CLOCK_BOOTTIME_ALARM
#undef CLOCK_TAI
#define CLOCK_REALTIME_COARSE APPLE_PARSE_LINUX_ONLY(CLOCK_REALTIME_COARSE)
#define CLOCK_MONOTONIC_COARSE APPLE_PARSE_LINUX_ONLY(CLOCK_MONOTONIC_COARSE)
#define CLOCK_BOOTTIME APPLE_PARSE_LINUX_ONLY(CLOCK_BOOTTIME)
#define CLOCK_REALTIME_ALARM APPLE_PARSE_LINUX_ONLY(CLOCK_REALTIME_ALARM)
#define CLOCK_BOOTTIME_ALARM APPLE_PARSE_LINUX_ONLY(CLOCK_BOOTTIME_ALARM)
#define CLOCK_TAI APPLE_PARSE_LINUX_ONLY(CLOCK_TAI)
#define timer_create APPLE_PARSE_LINUX_ONLY(timer_create)
#define timer_delete APPLE_PARSE_LINUX_ONLY(timer_delete)
#define timer_settime APPLE_PARSE_LINUX_ONLY(timer_settime)
#define timer_gettime APPLE_PARSE_LINUX_ONLY(timer_gettime)
#define timer_getoverrun APPLE_PARSE_LINUX_ONLY(timer_getoverrun)

// Real-time signals, and waiting for a signal with a timeout.
#undef SIGRTMIN
#undef SIGRTMAX
#define SIGRTMIN APPLE_PARSE_LINUX_ONLY(SIGRTMIN)
#define SIGRTMAX APPLE_PARSE_LINUX_ONLY(SIGRTMAX)
#define sigtimedwait APPLE_PARSE_LINUX_ONLY(sigtimedwait)
#define sigwaitinfo APPLE_PARSE_LINUX_ONLY(sigwaitinfo)

// Threads and semaphores: macOS has no spin locks, barriers, robust mutexes or timed locks.
#define pthread_spin_init APPLE_PARSE_LINUX_ONLY(pthread_spin_init)
#define pthread_spin_destroy APPLE_PARSE_LINUX_ONLY(pthread_spin_destroy)
#define pthread_spin_lock APPLE_PARSE_LINUX_ONLY(pthread_spin_lock)
#define pthread_spin_trylock APPLE_PARSE_LINUX_ONLY(pthread_spin_trylock)
#define pthread_spin_unlock APPLE_PARSE_LINUX_ONLY(pthread_spin_unlock)
#define pthread_barrier_init APPLE_PARSE_LINUX_ONLY(pthread_barrier_init)
#define pthread_barrier_destroy APPLE_PARSE_LINUX_ONLY(pthread_barrier_destroy)
#define pthread_barrier_wait APPLE_PARSE_LINUX_ONLY(pthread_barrier_wait)
#define pthread_mutex_timedlock APPLE_PARSE_LINUX_ONLY(pthread_mutex_timedlock)
#define pthread_mutexattr_setrobust APPLE_PARSE_LINUX_ONLY(pthread_mutexattr_setrobust)
#define pthread_rwlock_timedrdlock APPLE_PARSE_LINUX_ONLY(pthread_rwlock_timedrdlock)
#define pthread_rwlock_timedwrlock APPLE_PARSE_LINUX_ONLY(pthread_rwlock_timedwrlock)
#define sem_timedwait APPLE_PARSE_LINUX_ONLY(sem_timedwait)

// Files and memory: fcntl's F_PREALLOCATE on macOS instead of posix_fallocate.
#undef MAP_POPULATE
#undef MAP_LOCKED
#undef MAP_GROWSDOWN
#undef MAP_HUGETLB
#define posix_fallocate APPLE_PARSE_LINUX_ONLY(posix_fallocate)
#define MAP_POPULATE APPLE_PARSE_LINUX_ONLY(MAP_POPULATE)
#define MAP_LOCKED APPLE_PARSE_LINUX_ONLY(MAP_LOCKED)
#define MAP_GROWSDOWN APPLE_PARSE_LINUX_ONLY(MAP_GROWSDOWN)
#define MAP_HUGETLB APPLE_PARSE_LINUX_ONLY(MAP_HUGETLB)
