// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for tests of the module models: opens a model through the library's exports by name on
// the simulated carrier, and collects the command words twice, as the send callback reported them
// and as the simulated module decoded them, so a test holds both against one expected table.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "IFRynModels.h"
#include "ModuleLibrary.h"
#include "RynSim.h"

namespace ryntest {

// Command words as the models build them: (address << 16) | value, with the command bits the core
// adds.
constexpr uint32_t WriteWord(uint32_t address, uint16_t value) {
    return 0x10000000u | (address << 16) | value;
}
constexpr uint32_t ReadWord(uint32_t address) {
    return 0x20000000u | (address << 16);
}

// One register write of a sequence, written the way the register tables read.
struct Reg {
    uint32_t address;
    uint16_t value;
};
std::vector<uint32_t> WriteWords(const std::vector<Reg>& writes);

// Code and text of the RYNExc a call throws; code 0 when it throws nothing.
struct Failure {
    uint32_t code = 0;
    std::string text;
};
Failure FailureOf(const std::function<void()>& call);

using Clock = std::chrono::steady_clock;

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ModuleLibrary& Library() { return BuiltLibrary(); }

    // Moves the board the next opens use to the USB carrier (no PCI board left).
    void UseUsbCarrier();
    rynsim::Carrier CarrierInUse() const { return m_carrier; }
    uint32_t BoardIndex() const { return m_index; }

    // Opens a model ("Ryn448") through its export "<model>Open" with the fixture's board index,
    // makes sure the module's FPGA is configured, and installs the collecting callback. The object
    // is closed through "<model>Close" at the end of the test.
    template <typename Interface>
    Interface* OpenModel(const std::string& model) {
        return static_cast<Interface*>(OpenByName(model));
    }
    IFRynFPGA* OpenByName(const std::string& model);

    // Words the send callback received, and the command words the module decoded, since the last
    // ClearWords.
    std::vector<uint32_t> SentWords() const;
    std::vector<uint32_t> ModuleWords() const;
    // The moments the callback saw each word, in the order of SentWords.
    std::vector<Clock::time_point> SentTimes() const;
    void ClearWords();

    // Both views hold exactly the expected words, in order.
    void ExpectWords(const std::vector<uint32_t>& expected, const std::string& what) const;

    // Runs in the send callback after each word is recorded, on the caller's thread: a test makes
    // the simulated module act at a chosen point of a sequence with it.
    std::function<void(uint32_t)> m_afterSent;

private:
    static void Collect(uint32_t word, void* context);

    struct OpenObject {
        IFRynFPGA* object;
        PFN_RynFPGAClose close;
    };

    rynsim::Carrier m_carrier = rynsim::Carrier::kPci;
    uint32_t m_index = 0;
    // The module keeps every word it decoded; the ones before this many were cleared.
    size_t m_moduleWordsSeen = 0;
    std::vector<OpenObject> m_open;
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_sent;
    std::vector<Clock::time_point> m_times;
};

}  // namespace ryntest
