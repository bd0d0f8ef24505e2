// Fixture for the models that are driven by command words (Ryn412, Ryn427, Ryn455, Ryn586): opens
// one model through its export on a simulated carrier with a configured module, and collects
// what each operation sent three ways: the words the send callback reported, the words the module
// decoded, and the 4-byte transfers the board received on its command link.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SimFixture.h"

namespace ryntest {

// Command words as the module receives them.
constexpr uint32_t W(uint32_t address, uint32_t data) {
    return 0x10000000u | address << 16 | data;
}
constexpr uint32_t R(uint32_t address) {
    return 0x20000000u | address << 16;
}

using Clock = std::chrono::steady_clock;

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

class WordModelFixture : public SimFixture {
protected:
    void TearDown() override;

    // Opens board 0 of the carrier through the named export, with the model fitted, configures
    // the module (quick) and starts collecting.
    template <typename Interface>
    Interface* OpenModel(const char* openExport, rynsim::Model model,
                         rynsim::Carrier carrier = rynsim::Carrier::kPci) {
        using OpenFn = Interface* (*)(uint32_t);
        PrepareBoard(model, carrier);
        Interface* object = Library().Get<OpenFn>(openExport)(0);
        Attach(object);
        return object;
    }

    Observed Take();
    // Every word the callback reported since the model was opened, with the time it came.
    const std::vector<SentWord>& SentWithTimes() const { return m_sent; }
    // Checks that the callback, the module and the link all saw exactly these words.
    void ExpectSent(const std::vector<uint32_t>& words);

    rynsim::Carrier CarrierUsed() const { return m_carrier; }
    IFRynFPGA* Object() const { return m_object; }

    // Runs in the send callback after each word is recorded, on the caller's thread: a test
    // makes the simulated module act at a given point of a sequence with it.
    std::function<void(uint32_t)> m_afterSent;

private:
    void PrepareBoard(rynsim::Model model, rynsim::Carrier carrier);
    void Attach(IFRynFPGA* object);
    static void Collect(uint32_t word, void* context);

    rynsim::Carrier m_carrier = rynsim::Carrier::kPci;
    IFRynFPGA* m_object = nullptr;
    std::vector<SentWord> m_sent;
    size_t m_taken = 0;
    size_t m_decodedTaken = 0;
};

// Test names of parameterised cases that carry a name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The record that action throws; fails the test when it throws none.
RYNExc ThrownRecord(const std::function<void()>& action);

}  // namespace ryntest
