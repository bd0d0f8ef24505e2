#include "WordModelFixture.h"

namespace ryntest {

namespace {

rynsim::Link CommandLink(rynsim::Carrier carrier) {
    return carrier == rynsim::Carrier::kUsb ? rynsim::Link::kUsb : rynsim::Link::kComport;
}

}  // namespace

void WordModelFixture::TearDown() {
    if (m_object != nullptr) {
        Library().Close(m_object);
        m_object = nullptr;
    }
    SimFixture::TearDown();
}

void WordModelFixture::PrepareBoard(rynsim::Model model, rynsim::Carrier carrier) {
    m_carrier = carrier;
    if (carrier == rynsim::Carrier::kUsb) {
        rynsim::SetBoardCount(rynsim::Carrier::kPci, 0);
        rynsim::SetBoardCount(rynsim::Carrier::kUsb, 1);
    }
    rynsim::SetModel(carrier, 0, model);
}

void WordModelFixture::Attach(IFRynFPGA* object) {
    ASSERT_NE(object, nullptr);
    m_object = object;
    // A module does nothing with command words until its FPGA holds a configuration.
    object->ConfigureFPGA("model.bit", true);
    ASSERT_TRUE(rynsim::LastConfiguration(m_carrier, 0).configured);
    object->SetCallback(&WordModelFixture::Collect, this);
    Take();
}

void WordModelFixture::Collect(uint32_t word, void* context) {
    auto* self = static_cast<WordModelFixture*>(context);
    self->m_sent.push_back({word, Clock::now()});
    if (self->m_afterSent) {
        self->m_afterSent(word);
    }
}

Observed WordModelFixture::Take() {
    Observed observed;
    for (size_t i = m_taken; i < m_sent.size(); ++i) {
        observed.callback.push_back(m_sent[i].word);
    }
    m_taken = m_sent.size();

    const std::vector<uint32_t> decoded = rynsim::ReceivedCommandWords(m_carrier, 0);
    observed.decoded.assign(decoded.begin() + static_cast<std::ptrdiff_t>(m_decodedTaken),
                            decoded.end());
    m_decodedTaken = decoded.size();

    for (const rynsim::TraceEntry& entry : rynsim::Trace(m_carrier, 0)) {
        if (entry.kind != rynsim::TraceKind::kWrite || entry.link != CommandLink(m_carrier)) {
            continue;
        }
        if (entry.data.size() != 4) {
            ADD_FAILURE() << "a command transfer of " << entry.data.size() << " bytes";
            continue;
        }
        observed.transfers.push_back(uint32_t{entry.data[0]} | uint32_t{entry.data[1]} << 8 |
                                     uint32_t{entry.data[2]} << 16 | uint32_t{entry.data[3]} << 24);
    }
    rynsim::ClearTrace(m_carrier, 0);
    return observed;
}

void WordModelFixture::ExpectSent(const std::vector<uint32_t>& words) {
    const Observed observed = Take();
    EXPECT_EQ(observed.callback, words) << "send callback";
    EXPECT_EQ(observed.decoded, words) << "decoded by the module";
    EXPECT_EQ(observed.transfers, words) << "transfers on the command link";
}

RYNExc ThrownRecord(const std::function<void()>& action) {
    try {
        action();
    } catch (const RYNExc& error) {
        return error;
    }
    ADD_FAILURE() << "no error was raised";
    return RYNExc{};
}

}  // namespace ryntest
