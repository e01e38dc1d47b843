#pragma once

#include <unistd.h>

#include <utility>

// Owns a POSIX file descriptor; a negative value owns nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool isValid() const { return m_fd >= 0; }
    // Hands the descriptor over, e.g. to close it with error checking.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};
