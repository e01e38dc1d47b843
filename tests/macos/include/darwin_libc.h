#pragma once

// The few names of macOS's C library that the macOS platform files use and glibc lacks,
// declared as a Mac declares them, for building or parsing those files on Linux (unistd.h,
// fcntl.h and sys/stat.h here add them to glibc's). Defined in ../apple_stand_ins.cpp.

#include <sys/types.h>

// fcntl(2) command: flush through the drive's cache. Linux answers EINVAL to it, and the
// caller falls back to fsync, as on a file system that does not take it.
#define F_FULLFSYNC 51

// struct stat's times under their BSD names.
#define st_mtimespec st_mtim
#define st_ctimespec st_ctim

#ifdef __cplusplus
extern "C" {
#endif

// The user and group of the process at the other end of a connected local socket.
int getpeereid(int socket, uid_t *user, gid_t *group);

#ifdef __cplusplus
}
#endif
