// SPDX-License-Identifier: LGPL-2.1-or-later
// Files made under a name that no file had before, for data on its way somewhere else: the raw
// form of a configuration, a file written beside the one it is to replace.
#pragma once

#include <cstdio>
#include <string>

namespace ryn::platform {

// Where temporary files go: $TMPDIR when it is set and not empty, else /tmp.
std::string TemporaryDirectory();

// Creates "<directory>/<prefix>XXXXXX<suffix>", X being random letters and digits, exclusively:
// never an existing file and never through a symbolic link. Its permissions are `mode` less the
// process's umask; the descriptor is open for reading and writing and is closed on exec. Returns
// the descriptor and stores the name in *path, or returns -1 with LastError() telling why.
int CreateNewFile(const std::string& directory, const std::string& prefix,
                  const std::string& suffix, unsigned mode, std::string* path);

// A file of the caller's own in the temporary directory, readable and writable by its owner only,
// open as a stream, and closed and removed with the object.
class TemporaryFile {
public:
    TemporaryFile(const std::string& prefix, const std::string& suffix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False when it could not be created; LastError() then tells why.
    bool IsOpen() const { return m_hStream != nullptr; }
    const std::string& Path() const { return m_sPath; }
    std::FILE* Stream() const { return m_hStream; }

private:
    std::string m_sPath;
    std::FILE* m_hStream = nullptr;
};

}  // namespace ryn::platform
