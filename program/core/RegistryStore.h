// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives and how it is read and saved. Saving never loses data: the new
// text goes to a temporary file that then replaces the old one, writers take a lock so that two
// running programs cannot interleave their writes, and a file that cannot be parsed is set aside
// (and reported once) instead of being overwritten.
#pragma once

#include <string>

#include "RegistryDocument.h"

namespace zentrim {

// Names the settings file; tests and the demo set it.
inline constexpr const char* kRegistryFileVariable = "ZENTRIM_REGISTRY";

class RegistryStore {
public:
    // $ZENTRIM_REGISTRY when set, else $XDG_CONFIG_HOME (or ~/.config) + "/Vantrel/RYN7712.reg".
    static std::string DefaultPath();

    explicit RegistryStore(std::string path = DefaultPath());

    const std::string& Path() const { return m_path; }
    // False when the file, or the folder that holds it, may not be written. A file without any
    // write permission counts as read-only for every user, the superuser too.
    bool IsWritable() const;

    // Reads the file; a missing file is an empty document. A file that cannot be parsed gives an
    // empty document and is reported once. Only the holder of the write lock sets such a file
    // aside (setAside), so that a reader never moves what a writer is working on.
    RegistryDocument Read(bool setAside) const;
    // Replaces the file with the document; false when the system refused.
    bool Save(const RegistryDocument& document) const;

private:
    std::string m_path;
};

// Holds the store's write lock; re-entrant within the process, so that one pass of several
// accessors (all pages on OK) is one write for other processes.
class RegistryLock {
public:
    explicit RegistryLock(const std::string& path);
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    bool Held() const { return m_bHeld; }

private:
    std::string m_path;
    bool m_bHeld = false;
};

}  // namespace zentrim
