// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelFixture.h"

#include <algorithm>

namespace ryntest {

std::vector<uint32_t> WriteWords(const std::vector<Reg>& writes) {
    std::vector<uint32_t> words;
    words.reserve(writes.size());
    for (const Reg& write : writes) {
        words.push_back(WriteWord(write.address, write.value));
    }
    return words;
}

Failure FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (RYNExc& error) {
        return {error.nCode, error.szText};
    }
    return {};
}

void ModelFixture::SetUp() {
    rynsim::ResetWorld();
    // The module holds a configuration from power-up, so the quick configuration of OpenByName
    // brings it back (on a module that never received one it would do nothing).
    rynsim::SetFreshModulesConfigured(true);
}

void ModelFixture::TearDown() {
    // Every close stops the drivers; the objects are closed through their own model's name.
    for (const OpenObject& open : m_open) {
        open.close(open.object);
    }
    m_open.clear();
    Library().Close(nullptr);
}

void ModelFixture::UseUsbCarrier() {
    rynsim::SetBoardCount(rynsim::Carrier::kPci, 0);
    rynsim::SetBoardCount(rynsim::Carrier::kUsb, m_index + 1);
    m_carrier = rynsim::Carrier::kUsb;
}

IFRynFPGA* ModelFixture::OpenByName(const std::string& model) {
    using OpenFn = IFRynFPGA* (*)(uint32_t);
    const auto open = Library().Get<OpenFn>((model + "Open").c_str());
    const auto close = Library().Get<PFN_RynFPGAClose>((model + "Close").c_str());
    IFRynFPGA* object = open(m_index);
    m_open.push_back({object, close});

    // A module whose FPGA holds no design decodes nothing: give it the quick configuration (the
    // end word alone) before any command word is meant to reach it.
    if (!rynsim::LastConfiguration(m_carrier, m_index).configured) {
        object->ConfigureFPGA("", true);
    }
    object->SetCallback(&ModelFixture::Collect, this);
    ClearWords();
    return object;
}

void ModelFixture::Collect(uint32_t word, void* context) {
    auto* self = static_cast<ModelFixture*>(context);
    {
        const std::lock_guard lock(self->m_mutex);
        self->m_sent.push_back(word);
        self->m_times.push_back(Clock::now());
    }
    if (self->m_afterSent) {
        self->m_afterSent(word);
    }
}

std::vector<uint32_t> ModelFixture::SentWords() const {
    const std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<Clock::time_point> ModelFixture::SentTimes() const {
    const std::lock_guard lock(m_mutex);
    return m_times;
}

std::vector<uint32_t> ModelFixture::ModuleWords() const {
    std::vector<uint32_t> words = rynsim::ReceivedCommandWords(m_carrier, m_index);
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(m_moduleWordsSeen, words.size())));
    return words;
}

void ModelFixture::ClearWords() {
    {
        const std::lock_guard lock(m_mutex);
        m_sent.clear();
        m_times.clear();
    }
    rynsim::ClearTrace(m_carrier, m_index);
    m_moduleWordsSeen = rynsim::ReceivedCommandWords(m_carrier, m_index).size();
}

void ModelFixture::ExpectWords(const std::vector<uint32_t>& expected,
                               const std::string& what) const {
    EXPECT_EQ(SentWords(), expected) << what << ": words reported to the send callback";
    EXPECT_EQ(ModuleWords(), expected) << what << ": command words the module decoded";
}

}  // namespace ryntest
