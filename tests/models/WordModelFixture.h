// SPDX-License-Identifier: GPL-3.0-or-later
// The shared model fixture with what the register-image and sequencing models (Ryn412, Ryn427,
// Ryn455, Ryn586) check besides: the 4-byte transfers the board received on its command link, and
// the words with the moments the callback saw them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ModelFixture.h"

namespace ryntest {

// Command words as the module receives them, short enough for the word tables.
constexpr uint32_t W(uint32_t address, uint32_t data) {
    return WriteWord(address, static_cast<uint16_t>(data));
}
constexpr uint32_t R(uint32_t address) {
    return ReadWord(address);
}

struct SentWord {
    uint32_t word;
    Clock::time_point at;
};

// What the module was sent since the last Take().
struct Observed {
    std::vector<uint32_t> callback;   // reported to the send callback
    std::vector<uint32_t> decoded;    // decoded by the simulated module
    std::vector<uint32_t> transfers;  // one word per 4-byte write on the command link
};

class WordModelFixture : public ModelFixture {
protected:
    // Opens board 0 of the carrier through "<model>Open" with the model fitted on it.
    template <typename Interface>
    Interface* Open(const std::string& model, rynsim::Model fitted,
                    rynsim::Carrier carrier = rynsim::Carrier::kPci) {
        if (carrier == rynsim::Carrier::kUsb) {
            UseUsbCarrier();
        }
        rynsim::SetModel(carrier, BoardIndex(), fitted);
        Interface* object = OpenModel<Interface>(model);
        m_object = object;
        return object;
    }

    Observed Take();
    // Checks that the callback, the module and the link all saw exactly these words.
    void ExpectSent(const std::vector<uint32_t>& words);
    // Every word the callback reported since the last Take(), with the moment it came.
    std::vector<SentWord> SentWithTimes() const;

    IFRynFPGA* Object() const { return m_object; }

private:
    IFRynFPGA* m_object = nullptr;
};

// Test names of parameterised cases that carry a name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The whole record that action throws; fails the test when it throws none.
RYNExc RecordThrownBy(const std::function<void()>& action);

}  // namespace ryntest
