// SPDX-License-Identifier: GPL-3.0-or-later
// The settings as a tree of keys with typed values, kept in the text form of a registry export:
// a header line, one "[HKEY_LOCAL_MACHINE\path]" section per key, and one line per value
// ("name"="text", "name"=dword:0000002a, "name"=hex(2):41,00). A user can read and edit it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrim {

// Value kinds, numbered as the registry numbers them.
inline constexpr uint32_t kRegString = 1;
inline constexpr uint32_t kRegExpandString = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

struct RegValue {
    std::string name;  // "" is the key's default value ("@")
    uint32_t type = kRegString;
    std::vector<uint8_t> data;
};

struct RegKey {
    std::string path;  // below HKEY_LOCAL_MACHINE, parts separated by '\'
    std::vector<RegValue> values;
};

class RegistryDocument {
public:
    // Parses a whole file. On failure returns false and says where and why in *error.
    static bool Parse(const std::string& text, RegistryDocument* document, std::string* error);
    std::string Serialize() const;

    // Key paths and value names compare without regard to case, as the registry's do.
    const RegKey* FindKey(const std::string& path) const;
    // Creates the key and every missing key above it; true when anything was created.
    bool CreateKey(const std::string& path);
    const RegValue* FindValue(const std::string& keyPath, const std::string& name) const;
    // The key must exist.
    void SetValue(const std::string& keyPath, RegValue value);

    const std::vector<RegKey>& Keys() const { return m_keys; }

private:
    RegKey* FindKeyMutable(const std::string& path);
    std::vector<RegKey> m_keys;
};

std::vector<uint8_t> StringData(const std::string& text);
std::vector<uint8_t> DwordData(uint32_t value);

}  // namespace zentrim
