// The module object's own state: time-out, callback, watchdog thread and temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SimFixture.h"

namespace {

namespace fs = std::filesystem;

size_t ThreadsOfThisProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

using ModuleObject = ryntest::SimFixture;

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
    const size_t before = ThreadsOfThisProcess();
    auto first = Open();
    auto second = Open();
    EXPECT_EQ(ThreadsOfThisProcess(), before + 2);
    second.reset();
    first.reset();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST_F(ModuleObject, DestructionDeletesTheTemporaryFileInTheCurrentDirectory) {
    const fs::path home = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "ryn-rawdata-test";
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("RawData.tmp") << "left over";
    std::ofstream("Other.tmp") << "kept";
    {
        auto module = Open();
    }
    EXPECT_FALSE(fs::exists(dir / "RawData.tmp"));
    EXPECT_TRUE(fs::exists(dir / "Other.tmp"));
    {
        auto module = Open();  // no file to delete: nothing goes wrong
    }
    fs::current_path(home);
    fs::remove_all(dir);
}
