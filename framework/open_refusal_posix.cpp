#include "framework/open_refusal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every conversion reads an input more than once (the keep-everything writer copies the
// sculpt's lines again, the loads are done again in order after a collision), which a
// stream cannot give.
constexpr char kNotAFile[]
    = "it is a pipe, terminal or device, not a file, and inputs are read more than once; "
      "save it to a file first";

} // namespace

std::string AfxOpenRefusal(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode))
        return kNotAFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}
