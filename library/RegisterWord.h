// SPDX-License-Identifier: LGPL-2.1-or-later
// One register write as the model tables list it, and the burst that sends a table's rows.
#pragma once

#include <cstdint>
#include <span>

struct RegisterWord {
    constexpr RegisterWord() : RegisterWord(0, 0) {}
    // Data wider than 16 bits is cut to the register's width, so it never spills into the
    // address field of the command word.
    constexpr RegisterWord(uint32_t registerAddress, uint32_t registerData)
        : address(static_cast<uint16_t>(registerAddress & 0xFFF)),
          data(static_cast<uint16_t>(registerData & 0xFFFF)) {}

    // The word WriteRegister takes: address in bits 16-27, data in bits 0-15.
    constexpr uint32_t Command() const { return uint32_t{address} << 16 | data; }

    uint16_t address;
    uint16_t data;
};

// Each row is one WriteRegister of the model object, in table order; a failing write ends the
// burst where it is.
template <typename Model>
void WriteRegisterWords(Model& module, std::span<const RegisterWord> words) {
    for (const RegisterWord& word : words) {
        module.WriteRegister(word.Command());
    }
}
