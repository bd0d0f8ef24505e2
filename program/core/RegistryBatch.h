// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over the settings file. While a thread holds a pass, every accessor it opens on the
// same file reads and changes the pass's copy of the file, and the pass saves that copy once, when
// its last holder lets go, under the write lock it holds from its start to its end. A pass opened
// while the thread already holds one on the file joins it: OK's save of every page and the tab is
// one pass, and so is one page's save on its own.
#pragma once

#include <string>

#include "RegistryDocument.h"
#include "RegistryStore.h"

namespace zentrim {

struct RegistryPass;

class RegistryBatch {
public:
    // Opens, or joins, this thread's pass over the file at path.
    explicit RegistryBatch(const std::string& path = RegistryStore::DefaultPath());
    // The last holder saves the pass's copy, when anything in it changed.
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // False when the file may not be written (no write permission, or no lock to be had): the
    // pass then only reads.
    bool IsWritable() const;
    // The file as this pass has it: as read at its start, with the pass's changes.
    const RegistryDocument& Document() const;
    // Changes of a writable pass, saved at its end; a read-only pass ignores them. CreateKey is
    // true when anything was created.
    bool CreateKey(const std::string& path);
    void SetValue(const std::string& keyPath, RegValue value);

private:
    RegistryPass* m_pass;
};

}  // namespace zentrim
