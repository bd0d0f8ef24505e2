// SPDX-License-Identifier: GPL-3.0-or-later
// The module object's own state: time-out, callback and watchdog thread; it leaves the files of
// the current directory alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SimFixture.h"
#include "WorkDirFixture.h"

namespace {

namespace fs = std::filesystem;

size_t WatchdogThreads() {
    size_t count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name == "RynWatchdog";
    }
    return count;
}

using ModuleObject = ryntest::SimFixture;
using ModuleObjectInWorkDir = ryntest::WorkDirFixture;

}  // namespace

TEST_F(ModuleObject, TimeoutSettings) {
    auto module = Open();
    EXPECT_EQ((*module)->GetTimeout(), 0u) << "a new object waits for ever";
    const struct {
        uint32_t set;
        uint32_t expected;
    } cases[] = {{250, 250}, {0, 0}, {1, 1}, {0xFFFFFFFF, 0xFFFFFFFF}, {5000, 5000}};
    for (const auto& c : cases) {
        (*module)->SetTimeout(c.set);
        EXPECT_EQ((*module)->GetTimeout(), c.expected) << c.set;
    }
}

TEST_F(ModuleObject, CallbackIsStoredAndCleared) {
    auto module = Open();
    const SendCallback fn = [](uint32_t, void*) {};
    int context = 0;
    (*module)->SetCallback(fn, &context);
    SendCallback gotFn = nullptr;
    void* gotContext = nullptr;
    (*module)->GetCallback(&gotFn, &gotContext);
    EXPECT_EQ(gotFn, fn);
    EXPECT_EQ(gotContext, &context);
    (*module)->SetCallback(nullptr, nullptr);
    (*module)->GetCallback(&gotFn, &gotContext);
    EXPECT_EQ(gotFn, nullptr);
    EXPECT_EQ(gotContext, nullptr);
}

TEST_F(ModuleObject, EachObjectRunsOneWatchdogThreadUntilItIsClosed) {
    EXPECT_EQ(WatchdogThreads(), 0u);
    auto first = Open();
    auto second = Open();
    EXPECT_EQ(WatchdogThreads(), 2u);
    second.reset();
    EXPECT_EQ(WatchdogThreads(), 1u);
    first.reset();
    EXPECT_EQ(WatchdogThreads(), 0u);
}

// Its temporary files are each configuration's own and gone when the configuration ends; a file
// in the current directory that bears the name the library once used is the user's.
TEST_F(ModuleObjectInWorkDir, DestructionLeavesTheFilesOfTheCurrentDirectoryAlone) {
    WriteFile("RawData.tmp", "the user's");
    WriteFile("Other.tmp", "kept");
    { auto module = Open(); }
    EXPECT_EQ(ReadFile("RawData.tmp"), "the user's");
    EXPECT_EQ(ReadFile("Other.tmp"), "kept");
}
