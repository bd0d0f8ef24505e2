// SPDX-License-Identifier: GPL-3.0-or-later
#include "DriverFixture.h"

#include <stdexcept>
#include <thread>

namespace ryntest {

// Function-local static: the libraries load on the first call and stay loaded for the rest of the
// test program. If the constructor throws, the static is not initialised, so the next call tries
// the load again.
DriverLibraries& DriverLibraries::Get() {
    static DriverLibraries libraries;
    return libraries;
}

template <typename Fn>
Fn DriverLibraries::Resolve(ryn::platform::LibraryHandle library, const char* name) {
    // A missing export throws at once with its name, rather than leaving a null pointer that a
    // test would call later.
    auto fn = ryn::platform::ResolveFunction<Fn>(library, name);
    if (fn == nullptr) {
        throw std::runtime_error(std::string("missing export ") + name);
    }
    return fn;
}

// SimDriverDir() is joined to each file name as is, so it has to end with a path separator.
DriverLibraries::DriverLibraries()
    : m_pci(ryn::platform::LoadLibraryByName((SimDriverDir() + "libRynDrv.so").c_str())),
      m_usb(ryn::platform::LoadLibraryByName((SimDriverDir() + "libRynDrvUsb.so").c_str())) {
    if (m_pci == nullptr || m_usb == nullptr) {
        throw std::runtime_error("cannot load the simulated drivers from " + SimDriverDir());
    }
    // Six exports are resolved from each library and every one is required. The first one missing
    // stops the constructor.
    rynOpen = Resolve<PFN_RynOpen>(m_pci, "RynOpen");
    rynClose = Resolve<PFN_RynClose>(m_pci, "RynClose");
    rynOpenBoard = Resolve<PFN_RynOpenBoard>(m_pci, "RynOpenBoard");
    rynGetBoardInfo = Resolve<PFN_RynGetBoardInfo>(m_pci, "RynGetBoardInfo");
    rynSetRefreshCallback = Resolve<PFN_RynSetRefreshCallback>(m_pci, "RynSetRefreshCallback");
    rynSetHWStatusCallback = Resolve<PFN_RynSetHWStatusCallback>(m_pci, "RynSetHWStatusCallback");
    usbOpen = Resolve<PFN_RynUsbOpen>(m_usb, "RynUsbOpen");
    usbClose = Resolve<PFN_RynUsbClose>(m_usb, "RynUsbClose");
    usbOpenBoard = Resolve<PFN_RynUsbOpenBoard>(m_usb, "RynUsbOpenBoard");
    usbGetBoardInfo = Resolve<PFN_RynUsbGetBoardInfo>(m_usb, "RynUsbGetBoardInfo");
    usbSetRefreshCallback =
        Resolve<PFN_RynUsbSetRefreshCallback>(m_usb, "RynUsbSetRefreshCallback");
    usbSetHWStatusCallback =
        Resolve<PFN_RynUsbSetHWStatusCallback>(m_usb, "RynUsbSetHWStatusCallback");
}

// Only RYNExc is caught; any other exception leaves ThrownBy and reaches the test. A call that
// returns normally gives code 0 and an empty text.
Thrown ThrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const RYNExc& error) {
        return {error.nCode, error.szText};
    }
    return {};
}

// Least significant byte first: 0x10050001 becomes {0x01, 0x00, 0x05, 0x10}.
std::vector<uint8_t> LittleEndian(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
}

// Undoes LittleEndian at any offset. The at() calls throw std::out_of_range when fewer than four
// bytes follow the offset.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes.at(offset)) |
           static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

void DriverTest::SetUp() {
    // Clears the simulator before each test, so boards, registers, queued words and faults left by
    // the previous test are gone.
    rynsim::ResetWorld();
    // Tests of configuration set this back to what a bench has after power-up.
    rynsim::SetFreshModulesConfigured(true);
}

// Closes only the drivers that this test opened through OpenPci or OpenUsb.
void DriverTest::TearDown() {
    if (m_pciOpen) {
        m_drivers.rynClose();
    }
    if (m_usbOpen) {
        m_drivers.usbClose();
    }
}

IRynBoard* DriverTest::OpenPci(uint32_t index) {
    // EXPECT rather than ASSERT: a failed open is recorded but the helper still returns. The flag
    // is set before the board is asked for, so TearDown closes the driver even when OpenBoard
    // gives null.
    EXPECT_EQ(m_drivers.rynOpen(), 0);
    m_pciOpen = true;
    IRynBoard* board = m_drivers.rynOpenBoard(index);
    EXPECT_NE(board, nullptr);
    return board;
}

IRynUsbBoard* DriverTest::OpenUsb(uint32_t index) {
    EXPECT_EQ(m_drivers.usbOpen(0), 0);
    m_usbOpen = true;
    IRynUsbBoard* board = m_drivers.usbOpenBoard(index);
    EXPECT_NE(board, nullptr);
    return board;
}

void DriverTest::SendWord(IRynBoard* board, uint32_t word) {
    const std::vector<uint8_t> bytes = LittleEndian(word);
    // Always writes exactly four bytes, one command word.
    board->ComportWrite(bytes.data(), 4);
}

uint32_t DriverTest::ReadWord(IRynBoard* board) {
    return WordAt(ReadComport(board, 4), 0);
}

uint32_t DriverTest::ReadRegister(IRynBoard* board, uint32_t address) {
    // A read command has 0x2 in the top nibble and the address from bit 16 up: address 4 gives
    // 0x20040000. The answer word is then read back from the comport.
    SendWord(board, 0x20000000 | address << 16);
    return ReadWord(board);
}

void DriverTest::WriteRegister(IRynBoard* board, uint32_t address, uint16_t value) {
    // A write command has 0x1 in the top nibble, the address from bit 16 up and the value in the
    // low half: address 3 with value 9 gives 0x10030009. Addresses up to 0xFFF stay clear of the
    // command nibble.
    SendWord(board, 0x10000000 | address << 16 | value);
}

void DriverTest::WriteRegisters(IRynBoard* board, const std::vector<RegisterWrite>& writes) {
    for (const RegisterWrite& write : writes) {
        WriteRegister(board, write.address, write.value);
    }
}

std::vector<uint8_t> DriverTest::ReadComport(IRynBoard* board, uint32_t bytes) {
    std::vector<uint8_t> data(bytes);
    // The buffer is sized to exactly the requested count, and the read blocks until that many
    // bytes have arrived.
    board->ComportRead(data.data(), bytes);
    return data;
}

Thrown DriverTest::ComportReadEndedByCancel(IRynBoard* board, uint32_t bytes) {
    Thrown thrown;
    // The read runs on its own thread because it blocks. `thrown` is written there and read only
    // after join().
    std::thread reader([&] { thrown = ThrownBy([&] { ReadComport(board, bytes); }); });
    // Waits up to 5000 ms on PCI board 0's comport, whatever board is passed in. The cancel is
    // sent even after a timeout, so join() cannot hang on a read that still waits.
    const bool blocked =
        rynsim::WaitUntilBlocked(rynsim::Carrier::kPci, 0, rynsim::Link::kComport, 5000);
    board->ComportCancel(0);
    reader.join();
    // Checked after join, so a read that never blocked still fails the test instead of leaving a
    // thread running.
    EXPECT_TRUE(blocked) << "the read did not block";
    return thrown;
}

}  // namespace ryntest
