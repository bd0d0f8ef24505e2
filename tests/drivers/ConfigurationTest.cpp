// SPDX-License-Identifier: GPL-3.0-or-later
// FPGA configuration over the command port: after a module reset (or on a fresh module) everything
// is configuration data until the end word; only a stream that begins with the start word, or the
// end word alone on a module that holds a configuration, configures the FPGA.
#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;

const std::vector<uint8_t> kStartWord = {0xBC, 0xBC, 0xBC, 0xBC};
const std::vector<uint8_t> kEndWord = {0x00, 0xBC, 0xBC, 0xBC};

// CRC-32 (IEEE) bit by bit, as the reference the module's checksum is held to.
uint32_t ReferenceCrc(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class ConfigurationTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        m_board = OpenPci();
    }
    void Write(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        m_board->ComportWrite(bytes.data() + from, static_cast<uint32_t>(to - from));
    }
    IRynBoard* m_board = nullptr;
};

// What a module does with a read command word it receives in each state: its answer, or nothing.
class UnconfiguredModuleTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        rynsim::SetFreshModulesConfigured(false);
        m_board = OpenPci();
    }
    bool Answers() {
        SendWord(m_board, 0x20050000);
        const size_t pending = rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport);
        if (pending == 4) {
            EXPECT_EQ(ReadWord(m_board), 0x00050000u);
        }
        return pending != 0;
    }
    void Send(const std::vector<uint8_t>& bytes) {
        m_board->ComportWrite(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    IRynBoard* m_board = nullptr;
};

TEST_F(UnconfiguredModuleTest, AnswersNothingUntilAConfigurationBeginningWithTheStartWord) {
    struct Case {
        const char* name;
        std::vector<uint8_t> before;  // sent after a module reset
    };
    const Case cases[] = {
        {"fresh, nothing sent", {}},
        {"five junk bytes and the end word", Joined({{1, 2, 3, 4, 5}, kEndWord})},
        {"quick configuration, never configured", kEndWord},
        {"start word not at the beginning", Joined({{0x01}, kStartWord, kEndWord})},
    };
    for (const Case& c : cases) {
        rynsim::ResetWorld();
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kAny);  // board made fresh again
        if (!c.before.empty()) {
            m_board->ResetModule();
            Send(c.before);
        }
        EXPECT_FALSE(Answers()) << c.name;
        EXPECT_FALSE(rynsim::LastConfiguration(Carrier::kPci, 0).configured) << c.name;
        EXPECT_FALSE(rynsim::LastConfiguration(Carrier::kPci, 0).received) << c.name;
        EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 5), 0) << c.name;

        m_board->ResetModule();
        Send(Joined({kStartWord, {0x11, 0x22}, kEndWord}));
        EXPECT_TRUE(Answers()) << c.name << ": configured at last";
    }
}

TEST_F(UnconfiguredModuleTest, AQuickConfigurationBringsBackTheLastOneReceived) {
    Send(Joined({kStartWord, {0x42}, kEndWord}));
    ASSERT_TRUE(Answers());
    m_board->ResetModule();
    EXPECT_FALSE(Answers()) << "a reset unconfigures the FPGA";
    m_board->ResetModule();
    Send(kEndWord);
    const rynsim::Configuration quick = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_TRUE(quick.configured);
    EXPECT_TRUE(quick.quick);
    EXPECT_EQ(quick.loads, 2u);
    EXPECT_EQ(quick.rejected, 0u);
    EXPECT_TRUE(Answers());
}

TEST_F(UnconfiguredModuleTest, ASettingMakesTheModuleStartConfigured) {
    rynsim::SetConfigured(Carrier::kPci, 0, true);
    EXPECT_TRUE(Answers());
    m_board->ResetModule();
    Send(kEndWord);
    EXPECT_TRUE(Answers()) << "the configuration it started with comes back";
}

TEST_F(ConfigurationTest, EverythingUpToTheEndWordIsConfigurationData) {
    // The payload holds what would be command words; none of them may act.
    const std::vector<uint8_t> payload =
        Joined({LittleEndian(0x10030005), {0x12, 0x00, 0xBC}, LittleEndian(0x20030000), {0x7F}});
    const std::vector<uint8_t> stream =
        Joined({kStartWord, payload, kEndWord, LittleEndian(0x10040009)});
    WriteRegister(m_board, 6, 1);
    m_board->ResetModule();
    EXPECT_FALSE(rynsim::LastConfiguration(Carrier::kPci, 0).configured);
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 6), 0) << "a reset clears the registers";

    // Cut so that the end word straddles two writes and the word after it shares the last one.
    const size_t endAt = kStartWord.size() + payload.size();
    Write(stream, 0, 5);
    Write(stream, 5, endAt + 2);
    EXPECT_FALSE(rynsim::LastConfiguration(Carrier::kPci, 0).configured);
    Write(stream, endAt + 2, stream.size());

    const rynsim::Configuration done = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_TRUE(done.configured);
    EXPECT_EQ(done.loads, 1u);
    EXPECT_FALSE(done.quick);
    EXPECT_TRUE(done.startWord);
    EXPECT_EQ(done.byteCount, kStartWord.size() + payload.size());
    EXPECT_EQ(done.checksum, ReferenceCrc(Joined({kStartWord, payload})));
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 3), 0);
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u) << "no answer";
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 4), 9) << "the word after the end word acts";
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0),
              (std::vector<uint32_t>{0x10060001, 0x10040009}));
}

TEST_F(ConfigurationTest, AStreamWithoutTheStartWordIsRecordedAndRejected) {
    const std::string text = "123456789";
    m_board->ResetModule();
    const std::vector<uint8_t> stream =
        Joined({{text.begin(), text.end()}, kEndWord, LittleEndian(0x10040009)});
    Write(stream, 0, stream.size());
    const rynsim::Configuration done = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_FALSE(done.startWord);
    EXPECT_FALSE(done.configured);
    EXPECT_EQ(done.rejected, 1u);
    EXPECT_EQ(done.byteCount, 9u);
    EXPECT_EQ(done.checksum, 0xCBF43926u);  // the CRC-32 check value
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 4), 0) << "the word after it is more data";
}

// The module counts and checksums a stream as it comes, whatever the writes cut it into: the end
// word straddling two or three writes, parts of it that are not the end word, bytes one by one.
TEST_F(ConfigurationTest, CountAndChecksumDoNotDependOnHowTheStreamIsCut) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    std::vector<uint8_t> large(3 << 20);
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    }
    large[100] = 0x00;  // false starts of the end word
    large[101] = 0xBC;
    large[102] = 0xBC;
    large[200] = 0x00;
    large[201] = 0x00;
    large[202] = 0xBC;
    const struct {
        const char* name;
        std::vector<uint8_t> stream;  // the bytes before the end word
        uint32_t crc;                 // 0: the reference computes it
    } cases[] = {
        {"check value", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xCBF43926u},
        {"pangram", {text.begin(), text.end()}, 0x414FA339u},
        {"one byte", {'a'}, 0xE8B7BE43u},
        {"ends in 00 BC BC", {0xBC, 0xBC, 0xBC, 0xBC, 0x00, 0xBC, 0xBC}, 0},
        {"three megabytes", large, 0},
    };
    for (const auto& c : cases) {
        const uint32_t crc = c.crc != 0 ? c.crc : ReferenceCrc(c.stream);
        ASSERT_EQ(ReferenceCrc(c.stream), crc) << c.name;
        const std::vector<uint8_t> sent = Joined({c.stream, kEndWord, LittleEndian(0x10040009)});
        for (size_t piece :
             {sent.size(), size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{4099}}) {
            if (piece < 5 && c.stream.size() > 100) {
                continue;  // millions of writes: the cuts are covered by the short streams
            }
            rynsim::ClearTrace(Carrier::kPci, 0);
            m_board->ResetModule();
            for (size_t at = 0; at < sent.size(); at += piece) {
                Write(sent, at, std::min(sent.size(), at + piece));
            }
            const rynsim::Configuration done = rynsim::LastConfiguration(Carrier::kPci, 0);
            EXPECT_EQ(done.byteCount, c.stream.size()) << c.name << ", pieces of " << piece;
            EXPECT_EQ(done.checksum, crc) << c.name << ", pieces of " << piece;
            EXPECT_EQ(done.startWord, c.stream.size() >= 4 && c.stream[0] == 0xBC &&
                                          c.stream[1] == 0xBC && c.stream[2] == 0xBC &&
                                          c.stream[3] == 0xBC)
                << c.name;
            EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 4), done.startWord ? 9 : 0)
                << c.name << ", pieces of " << piece << ": the word after the end word";
        }
    }
}

TEST_F(ConfigurationTest, TheEndWordIsFoundWhereverItLiesInAWrite) {
    // Lengths around the module's search blocks, with 0xBC pairs at odd and even offsets before
    // the end word, and command words after it in the same write.
    const std::vector<uint8_t> words =
        Joined({LittleEndian(0x10040001), LittleEndian(0x10040002), LittleEndian(0x10040003),
                LittleEndian(0x10040004), LittleEndian(0x10040009)});
    for (size_t length = 0; length < 140; ++length) {
        // Single 0xBC bytes (no pair before the end word's own), or pairs at both parities.
        const size_t period = length % 2 == 0 ? 2 : 3;
        std::vector<uint8_t> filler(length / 2, 0xBC);
        for (size_t i = 0; i < filler.size(); i += period) {
            filler[i] = 0x11;
        }
        const std::vector<uint8_t> stream = Joined({kStartWord, filler});
        const std::vector<uint8_t> sent = Joined({stream, kEndWord, words});
        m_board->ResetModule();
        Write(sent, 0, sent.size());
        const rynsim::Configuration done = rynsim::LastConfiguration(Carrier::kPci, 0);
        EXPECT_TRUE(done.configured) << stream.size();
        EXPECT_EQ(done.byteCount, stream.size());
        EXPECT_EQ(done.checksum, ReferenceCrc(stream)) << stream.size();
        EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 4), 9) << stream.size();
    }
}

TEST_F(ConfigurationTest, QuickConfigurationIsTheEndWordAloneAfterAReset) {
    m_board->ResetModule();
    Write({0x01, 0x02, 0x03}, 0, 3);
    m_board->ResetModule();  // a reset drops what came before
    Write(kEndWord, 0, 4);
    const rynsim::Configuration quick = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_TRUE(quick.configured);
    EXPECT_TRUE(quick.quick);
    EXPECT_EQ(quick.byteCount, 0u);
    EXPECT_EQ(quick.loads, 1u);
}

TEST_F(DriverTest, TheUsbCarrierConfiguresThroughItsOwnLink) {
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    IRynUsbBoard* board = OpenUsb();
    board->Reset();
    const std::vector<uint8_t> stream =
        Joined({kStartWord, {0xAA, 0x55}, kEndWord, LittleEndian(0x20000000)});
    board->Write(stream.data(), static_cast<uint32_t>(stream.size()));
    const rynsim::Configuration done = rynsim::LastConfiguration(Carrier::kUsb, 0);
    EXPECT_TRUE(done.configured);
    EXPECT_EQ(done.byteCount, 6u);
    EXPECT_EQ(done.checksum, ReferenceCrc(Joined({kStartWord, {0xAA, 0x55}})));
    uint32_t answer = 1;
    board->Read(&answer, 4);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).loads, 0u) << "the PCI board saw nothing";
}

}  // namespace
}  // namespace ryntest
