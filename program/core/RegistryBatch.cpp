// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistryBatch.h"

#include <map>
#include <memory>

namespace zentrim {

struct RegistryPass {
    explicit RegistryPass(const std::string& path) : store(path) {
        if (store.IsWritable()) {
            auto held = std::make_unique<RegistryLock>(store.Path());
            if (held->Held()) {
                // Only the lock's holder may set a file that cannot be parsed aside.
                document = store.Read(true);
                lock = std::move(held);
                return;
            }
        }
        document = store.Read(false);
    }

    RegistryStore store;
    std::unique_ptr<RegistryLock> lock;  // held by a writable pass
    RegistryDocument document;
    bool changed = false;
    int holders = 0;
};

namespace {

// The passes this thread holds, by file.
thread_local std::map<std::string, std::unique_ptr<RegistryPass>> t_passes;

}  // namespace

RegistryBatch::RegistryBatch(const std::string& path) {
    std::unique_ptr<RegistryPass>& pass = t_passes[path];
    if (pass == nullptr) {
        pass = std::make_unique<RegistryPass>(path);
    }
    m_pass = pass.get();
    ++m_pass->holders;
}

RegistryBatch::~RegistryBatch() {
    if (--m_pass->holders > 0) {
        return;
    }
    if (m_pass->lock != nullptr && m_pass->changed) {
        // A save the system refuses leaves the file as it was.
        m_pass->store.Save(m_pass->document);
    }
    t_passes.erase(m_pass->store.Path());
}

bool RegistryBatch::IsWritable() const {
    return m_pass->lock != nullptr;
}

const RegistryDocument& RegistryBatch::Document() const {
    return m_pass->document;
}

bool RegistryBatch::CreateKey(const std::string& path) {
    if (!IsWritable() || !m_pass->document.CreateKey(path)) {
        return false;
    }
    m_pass->changed = true;
    return true;
}

void RegistryBatch::SetValue(const std::string& keyPath, RegValue value) {
    if (!IsWritable()) {
        return;
    }
    m_pass->document.SetValue(keyPath, std::move(value));
    m_pass->changed = true;
}

}  // namespace zentrim
