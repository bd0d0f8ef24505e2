// SPDX-License-Identifier: GPL-3.0-or-later
// Access to one key of the settings store for one load or save pass, with the result codes the
// program's readers and writers act on. An accessor works in its thread's pass over the file
// (RegistryBatch): what it sets is saved once, when the pass ends, so a page's save is one write,
// and accessors opened during OK's pass all go into OK's one write.
#pragma once

#include <cstdint>
#include <string>

#include "RegistryBatch.h"

inline constexpr uint32_t kRegOk = 0;
inline constexpr uint32_t kRegReadOnly = 1;
// The system refused a write. Values are saved when the pass ends, where a refusal leaves the file
// as it was; no accessor reports it.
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

    // Setting gives kRegOk once the value is in the pass (the pass saves it at its end), or
    // kRegReadOnly.
    uint32_t GetDWORD(std::string name, uint32_t* value);
    uint32_t SetDWORD(std::string name, uint32_t value);
    uint32_t GetString(std::string name, std::string* value);
    uint32_t SetString(std::string name, std::string value);

    bool IsWritable() const { return m_bWritable; }
    const std::string& KeyPath() const { return m_strKeyPath; }

private:
    uint32_t SetValue(zentrim::RegValue value);

    zentrim::RegistryBatch m_pass;
    std::string m_strKeyPath;
    uint32_t m_nDisposition = 0;
    bool m_bWritable = false;
};
