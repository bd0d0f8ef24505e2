// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace zentrim {

namespace {

// Returns the part of the path before its last '/', "." when there is no '/', and "/" when the
// only '/' is the first character: "/a/b.reg" gives "/a", "/b.reg" gives "/", and "b.reg" gives
// ".".
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and every missing folder above it, parents first, by recursing on Folder. A
// path that already exists counts only if it is a folder, so a plain file in the way makes the
// whole call fail.
bool MakeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    const std::string parent = Folder(folder);
    // Folder("/") is "/" and Folder(".") is ".", so the parent != folder test ends the recursion
    // at the root or the current folder.
    if (parent != folder && !MakeFolders(parent)) {
        return false;
    }
    // EEXIST counts as success, so a folder that another process creates between the stat and the
    // mkdir does not fail the call.
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// Both tests must pass: the mode must have at least one write bit, and access() must grant write.
// access() alone would let the superuser write a file that has no write bits, so the mode test
// makes such a file read-only for everyone.
bool MayWrite(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

// Appends the file to *text in 8192-byte chunks, so the caller must pass an empty string. *missing
// is set only when fopen fails with ENOENT, which lets the caller tell an absent file from an
// unreadable one. A read error after a successful open returns false with *missing left false.
bool ReadWholeFile(const std::string& path, std::string* text, bool* missing) {
    *missing = false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *missing = errno == ENOENT;
        return false;
    }
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text->append(buffer, n);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// A report per file and process: the user hears of a broken file once, not at every pass.
void ReportOnce(const std::string& path, const std::string& message) {
    // Function statics are shared by every thread and every path. The mutex guards the set, and
    // the set is keyed by path alone, so a second, different message about the same file is never
    // printed.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // insert().second is true only the first time a path is inserted.
    if (reported.insert(path).second) {
        std::fprintf(stderr, "Zentrim: %s\n", message.c_str());
        std::fflush(stderr);
    }
}

// Returns the first name in the sequence path.unreadable, path.unreadable1, path.unreadable2, ...
// that stat cannot find, so an earlier set-aside file is never replaced. For example, when
// "s.reg.unreadable" exists, the result is "s.reg.unreadable1".
std::string AsideName(const std::string& path) {
    for (int n = 0;; ++n) {
        const std::string candidate =
            path + (n == 0 ? ".unreadable" : ".unreadable" + std::to_string(n));
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0) {
            return candidate;
        }
    }
}

// State for one path. fd is the open lock file, and depth counts the RegistryLock objects in this
// process that hold it. The flock is taken when depth goes from 0 to 1 and released when it
// returns to 0.
struct LockState {
    int fd = -1;
    int depth = 0;
};
std::mutex g_lockMutex;
// Guarded by g_lockMutex. Entries are never erased, so a path keeps its entry, with fd -1 and
// depth 0, after its last lock is released.
std::map<std::string, LockState> g_locks;

}  // namespace

std::string RegistryStore::DefaultPath() {
    // An empty variable counts as unset.
    if (const char* path = std::getenv(kRegistryFileVariable); path != nullptr && *path != '\0') {
        return path;
    }
    std::string base;
    // Only an absolute XDG_CONFIG_HOME is used; a relative one falls through to HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.config";
    } else {
        // Moved in whole: assigning the literal draws a false -Wrestrict from GCC 12 at -O3.
        base = std::string(".");
    }
    return base + "/Vantrel/RYN7712.reg";
}

RegistryStore::RegistryStore(std::string path) : m_path(std::move(path)) {}

// Creates the folder as a side effect. A missing file in a writable folder counts as writable
// because Save creates it; any stat error other than ENOENT counts as not writable.
bool RegistryStore::IsWritable() const {
    const std::string folder = Folder(m_path);
    if (!MakeFolders(folder) || !MayWrite(folder)) {
        return false;
    }
    struct stat info {};
    if (::stat(m_path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return MayWrite(m_path);
}

// There are three outcomes. A missing file gives an empty document with no report. A file that
// cannot be read is reported and gives an empty document. A file that cannot be parsed gives an
// empty document and, with setAside, is renamed aside.
RegistryDocument RegistryStore::Read(bool setAside) const {
    RegistryDocument document;
    std::string text;
    bool missing = false;
    if (!ReadWholeFile(m_path, &text, &missing)) {
        if (!missing) {
            ReportOnce(m_path,
                       "the settings file " + m_path + " cannot be read; settings are not used.");
        }
        return document;
    }
    std::string error;
    // On failure the result is a fresh RegistryDocument, not the document that Parse may have
    // partly filled.
    if (RegistryDocument::Parse(text, &document, &error)) {
        return document;
    }
    if (setAside) {
        const std::string aside = AsideName(m_path);
        // If the rename fails, control falls through to the report that leaves the file where it
        // is. Because ReportOnce is keyed by path, only the first of these messages reaches the
        // user in a process.
        if (std::rename(m_path.c_str(), aside.c_str()) == 0) {
            ReportOnce(m_path, "the settings file " + m_path + " cannot be parsed (" + error +
                                   "); it was kept as " + aside + " and settings start empty.");
            return RegistryDocument();
        }
    }
    ReportOnce(m_path, "the settings file " + m_path + " cannot be parsed (" + error +
                           "); settings are not used and the file is left as it is.");
    return RegistryDocument();
}

// Writes to path + ".new", then renames it over the file. The rename replaces the file in one step
// on the same filesystem, so a reader sees either the old text or the new text. Any failure
// removes the temporary file and returns false.
bool RegistryStore::Save(const RegistryDocument& document) const {
    const std::string text = document.Serialize();
    const std::string temporary = m_path + ".new";
    // O_TRUNC makes a ".new" file left behind by an earlier failed save start empty.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried. Short writes continue from the bytes already
        // written.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 is treated as a failure; without this the loop would never end.
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // fsync runs before the rename so that the new text is on disk before the old file is
    // replaced. close is attempted even when fsync failed.
    const bool flushed = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !flushed || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// In this process, only the first holder of a path opens path + ".lock" and waits for an exclusive
// flock; later holders only raise depth. g_lockMutex stays held during that wait, so other threads
// wait as well, for any path. If open or flock fails, depth stays 0 and m_bHeld stays false, so
// the next constructor tries again.
RegistryLock::RegistryLock(const std::string& path) : m_path(path) {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    LockState& state = g_locks[m_path];
    if (state.depth == 0) {
        const std::string lockPath = m_path + ".lock";
        state.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (state.fd < 0) {
            return;
        }
        // flock is retried when a signal interrupts it; any other error gives up and closes the
        // descriptor.
        while (::flock(state.fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(state.fd);
                state.fd = -1;
                return;
            }
        }
    }
    ++state.depth;
    m_bHeld = true;
}

// Only an object that took the lock lowers depth. The last holder unlocks and closes the
// descriptor, and the .lock file stays on disk.
RegistryLock::~RegistryLock() {
    if (!m_bHeld) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_lockMutex);
    LockState& state = g_locks[m_path];
    if (--state.depth == 0) {
        ::flock(state.fd, LOCK_UN);
        ::close(state.fd);
        state.fd = -1;
    }
}

}  // namespace zentrim
