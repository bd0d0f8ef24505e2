// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Library.h"

#include <dlfcn.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "LastError.h"

namespace ryn::platform {

namespace {

thread_local std::string t_sLastLoadFailure;

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strncasecmp(text.c_str() + text.size() - n, suffix, n) == 0;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ExecutablePath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return {};
    }
    path[n] = '\0';
    return path;
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
    if (name.find('/') != std::string::npos || EndsWithNoCase(name, ".so") ||
        name.find(".so.") != std::string::npos) {
        return name;
    }
    std::string base = name;
    if (EndsWithNoCase(base, ".dll")) {
        base.resize(base.size() - 4);
    }
    return "lib" + base + ".so";
}

std::string LibraryFileName(const std::string& name, const std::string& abiVersion) {
    const std::string file = LibraryFileName(name);
    return file == name || abiVersion.empty() ? file : file + "." + abiVersion;
}

std::string DirectoryOfBinary(const void* address) {
    Dl_info info{};
    std::string path;
    if (::dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        path = info.dli_fname;
    }
    // The main program is often listed without a path, or with the relative one it was started
    // by, which no longer leads to it once the working directory changes.
    if (path.empty() || path.front() != '/') {
        path = ExecutablePath();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

LibraryHandle LoadLibraryByName(const char* name) {
    return LoadLibraryFromFolders(
        name, {DirectoryOfBinary(reinterpret_cast<const void*>(&LoadLibraryByName)), ""});
}

LibraryHandle LoadLibraryFromFolders(const char* name, const std::vector<std::string>& folders) {
    const std::string file = LibraryFileName(name ? name : "");
    std::vector<std::string> candidates;
    if (file.find('/') != std::string::npos) {
        candidates.push_back(file);
    } else {
        for (const std::string& folder : folders) {
            candidates.push_back(folder.empty() ? file : folder + file);
        }
    }
    // The system's own search reports a file it did not find in these words; anything else
    // (a missing dependency, a wrong format) is about a file it found.
    const std::string notFound = file + ": cannot open shared object file";
    t_sLastLoadFailure = file + ": cannot open shared object file: No such file or directory";
    for (const std::string& candidate : candidates) {
        const bool bySearch = candidate.find('/') == std::string::npos;
        if (!bySearch && !FileExists(candidate)) {
            continue;
        }
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return handle;
        }
        const char* reason = ::dlerror();
        t_sLastLoadFailure = reason != nullptr ? reason : "";
        if (bySearch && t_sLastLoadFailure.starts_with(notFound)) {
            continue;
        }
        // dlopen leaves no reliable errno: tell "not there" from "there but unusable" ourselves.
        SetLastError(ENOEXEC);
        return nullptr;
    }
    SetLastError(ENOENT);
    return nullptr;
}

std::string LastLoadFailure() {
    return t_sLastLoadFailure;
}

void* ResolveExport(LibraryHandle library, const char* name) {
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(library, name);
}

void UnloadLibrary(LibraryHandle library) {
    if (library != nullptr) {
        ::dlclose(library);
    }
}

}  // namespace ryn::platform
