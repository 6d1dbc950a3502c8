// SPDX-License-Identifier: MIT
// scratch.cpp -- files of the run's own in the system's temporary folder.
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#include <unistd.h>
#endif

bool MakeScratchFile(std::string *path)
{
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error)
        return false;
#if defined(_WIN32)
    // The temporary folder is the user's own there; the name only has to be new.
    for (int i = 0; i < 1000; i++) {
        std::filesystem::path p = dir / ("quarrowind-" + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(i) + ".tmp");
        if (std::filesystem::exists(p, error) || error)
            continue;
        std::u8string u = p.u8string();
        std::string name(u.begin(), u.end());
        FILE *f = OpenFileUtf8(name.c_str(), "wb");
        if (!f)
            return false;
        std::fclose(f);
        *path = name;
        return true;
    }
    return false;
#else
    // Made with O_EXCL: a shared /tmp cannot hand us another's file or link.
    std::string name = (dir / "quarrowind-XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    close(fd);
    *path = name;
    return true;
#endif
}
