// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegEdit.h"

#include <algorithm>
#include <cstring>

namespace {

// The constructor records 1 when CreateKey added any part of the path and 2 when every part
// already existed.
constexpr uint32_t kCreatedNewKey = 1;
constexpr uint32_t kOpenedExistingKey = 2;

}  // namespace

CRegEdit::CRegEdit(std::string keyPath, std::string subKey)
    : m_strKeyPath(keyPath + "\\" + subKey) {
    // A pass that cannot write leaves the key uncreated and m_bWritable false, so every later set
    // returns kRegReadOnly.
    if (m_pass.IsWritable()) {
        m_bWritable = true;
        m_nDisposition = m_pass.CreateKey(m_strKeyPath) ? kCreatedNewKey : kOpenedExistingKey;
    }
}

CRegEdit::~CRegEdit() {
    m_strKeyPath.clear();
}

uint32_t CRegEdit::GetDWORD(std::string name, uint32_t* value) {
    const zentrim::RegValue* stored = m_pass.Document().FindValue(m_strKeyPath, name);
    // As with a four-byte buffer: longer data does not fit and counts as a failed read.
    if (stored == nullptr || stored->data.size() > 4) {
        return kRegReadFailed;
    }
    if (stored->type != zentrim::kRegDword || stored->data.size() != 4) {
        return kRegWrongType;
    }
    // The four bytes are copied as stored, and DwordData stores them low byte first.
    std::memcpy(value, stored->data.data(), 4);
    return kRegOk;
}

uint32_t CRegEdit::SetDWORD(std::string name, uint32_t value) {
    return SetValue(
        zentrim::RegValue{std::move(name), zentrim::kRegDword, zentrim::DwordData(value)});
}

uint32_t CRegEdit::GetString(std::string name, std::string* value) {
    const zentrim::RegValue* stored = m_pass.Document().FindValue(m_strKeyPath, name);
    if (stored == nullptr) {
        return kRegReadFailed;
    }
    if (stored->type != zentrim::kRegString) {
        return kRegWrongType;
    }
    // The text ends at its first zero byte, so the terminator that StringData adds is not
    // returned; data without any zero is taken whole.
    const auto zero = std::find(stored->data.begin(), stored->data.end(), uint8_t{0});
    value->assign(stored->data.begin(), zero);
    return kRegOk;
}

uint32_t CRegEdit::SetString(std::string name, std::string value) {
    return SetValue(
        zentrim::RegValue{std::move(name), zentrim::kRegString, zentrim::StringData(value)});
}

uint32_t CRegEdit::SetValue(zentrim::RegValue value) {
    if (!m_bWritable) {
        return kRegReadOnly;
    }
    m_pass.SetValue(m_strKeyPath, std::move(value));
    return kRegOk;
}
