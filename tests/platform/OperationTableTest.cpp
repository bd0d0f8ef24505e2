// SPDX-License-Identifier: GPL-3.0-or-later
// The positions of operations in the board objects' and the module interface's operation tables
// are a binary contract with binaries built elsewhere: a reordered declaration must fail here.
#include <gtest/gtest.h>

#include <cstring>

#include "IFRynFPGA.h"
#include "RynBoard.h"

namespace {

// Index of a virtual operation in its class's table. A pointer to a virtual member holds the
// table offset plus one in its first word on this platform's C++ ABI.
template <typename Member>
size_t TableIndex(Member member) {
    static_assert(sizeof(Member) >= sizeof(uintptr_t));
    uintptr_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / sizeof(void*);
}

}  // namespace

TEST(OperationTable, PciBoardOperationsSitAtTheirPositions) {
    const struct {
        size_t index;
        size_t position;
    } cases[] = {
        {TableIndex(&IRynBoard::ResetModule), 0},    {TableIndex(&IRynBoard::ResetCarrier), 1},
        {TableIndex(&IRynBoard::ComportRead), 14},   {TableIndex(&IRynBoard::ComportWrite), 15},
        {TableIndex(&IRynBoard::ComportCancel), 16}, {TableIndex(&IRynBoard::AllocateBuffer), 29},
        {TableIndex(&IRynBoard::FreeBuffer), 30},    {TableIndex(&IRynBoard::OpenTransfer), 32},
        {TableIndex(&IRynBoard::TransferRead), 34},  {TableIndex(&IRynBoard::TransferWrite), 36},
        {TableIndex(&IRynBoard::CloseTransfer), 37}, {TableIndex(&IRynBoard::Cancel), 38},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.index, c.position);
    }
}

TEST(OperationTable, UsbBoardOperationsSitAtTheirPositions) {
    EXPECT_EQ(TableIndex(&IRynUsbBoard::Reset), 1u);
    EXPECT_EQ(TableIndex(&IRynUsbBoard::Read), 5u);
    EXPECT_EQ(TableIndex(&IRynUsbBoard::Write), 6u);
    EXPECT_EQ(TableIndex(&IRynUsbBoard::Cancel), 7u);
}

TEST(OperationTable, ModuleInterfaceOperationsSitInTheirSlots) {
    // Slot 0 is the virtual destructor, which takes two table entries on this ABI.
    const auto slot = [](size_t index) { return index - 1; };
    const size_t slots[] = {
        slot(TableIndex(&IFRynFPGA::ConfigureFPGA)),
        slot(TableIndex(&IFRynFPGA::ReadChannel)),
        slot(TableIndex(&IFRynFPGA::ReadData)),
        slot(TableIndex(&IFRynFPGA::WriteChannel)),
        slot(TableIndex(&IFRynFPGA::WriteData)),
        slot(TableIndex(&IFRynFPGA::CancelChannel)),
        slot(TableIndex(&IFRynFPGA::CancelData)),
        slot(TableIndex(&IFRynFPGA::WriteRegister)),
        slot(TableIndex(&IFRynFPGA::StoreDataToFile)),
        slot(TableIndex(&IFRynFPGA::SetCallback)),
        slot(TableIndex(&IFRynFPGA::GetCallback)),
        slot(TableIndex(&IFRynFPGA::ResetModule)),
        slot(TableIndex(&IFRynFPGA::ResetCarrier)),
        slot(TableIndex(&IFRynFPGA::GenerateWaveform)),
        slot(TableIndex(&IFRynFPGA::SetTimeout)),
        slot(TableIndex(&IFRynFPGA::GetTimeout)),
    };
    for (size_t i = 0; i < std::size(slots); ++i) {
        EXPECT_EQ(slots[i], i + 1) << "operation " << i + 1;
    }
}
