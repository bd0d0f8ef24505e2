// Access to one key of the settings store for one load or save pass, with the result codes the
// program's readers and writers act on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RegistryStore.h"

inline constexpr uint32_t kRegOk = 0;
inline constexpr uint32_t kRegReadOnly = 1;
inline constexpr uint32_t kRegWriteRefused = 3;
inline constexpr uint32_t kRegReadFailed = 4;
inline constexpr uint32_t kRegWrongType = 5;

class CRegEdit {
public:
    // Opens keyPath + "\" + subKey, creating it (and the keys above it) when the store may be
    // written; otherwise the accessor is read-only.
    CRegEdit(std::string keyPath, std::string subKey);
    virtual ~CRegEdit();
    CRegEdit(const CRegEdit&) = delete;
    CRegEdit& operator=(const CRegEdit&) = delete;

    uint32_t GetDWORD(std::string name, uint32_t* value);
    uint32_t SetDWORD(std::string name, uint32_t value);
    uint32_t GetString(std::string name, std::string* value);
    uint32_t SetString(std::string name, std::string value);

    bool IsWritable() const { return m_bWritable; }
    const std::string& KeyPath() const { return m_strKeyPath; }

private:
    uint32_t SetValue(zentrim::RegValue value);

    zentrim::RegistryStore m_store;
    std::unique_ptr<zentrim::RegistryLock> m_pLock;  // held while the accessor may write
    zentrim::RegistryDocument m_document;
    bool m_bHasKey = false;
    std::string m_strKeyPath;
    uint32_t m_nDisposition = 0;
    bool m_bWritable = false;
};
