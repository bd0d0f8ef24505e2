// SPDX-License-Identifier: GPL-3.0-or-later
// The program's binding of the module library: which record each missing piece gives, and that
// a loaded binding reaches the library's objects.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ModuleLibrary.h"
#include "RynFPGALoad.h"
#include "RynSim.h"

namespace {

// This is the source path that every load failure record is expected to carry in szFile.
const std::string kSourceFile = "..\\..\\..\\..\\Host\\Software\\Include\\RynFPGALoad";

class PathLoader : public CRynFPGALoad {
public:
    // Exposes the base constructor that loads from a given path, so the tests can aim it at fakes
    // or at missing files.
    explicit PathLoader(const std::string& path) : CRynFPGALoad(path.c_str()) {}
};

// Each variant names a fake library built next to the tests; the variants differ in which exports
// they lack.
std::string Fake(const std::string& variant) {
    return ryntest::BinaryDir() + "fakes/libFakeRynFPGA_" + variant + ".so";
}

RYNExc LoadFailure(const std::string& path) {
    try {
        // Loading happens in the constructor, so a failed load surfaces as a thrown RYNExc, which
        // is returned for inspection.
        PathLoader loader(path);
    } catch (const RYNExc& error) {
        return error;
    }
    // If nothing was thrown, the test is marked failed and a default record is returned, so the
    // field checks fail too.
    ADD_FAILURE() << "loading " << path << " did not fail";
    return RYNExc{};
}

struct FailureCase {
    const char* what;
    std::string path;
    uint32_t code;
    uint32_t line;
    const char* text;
};

TEST(RynFPGALoadTest, EachMissingPieceGivesItsRecord) {
    // Every export is resolved at load time, so a function the program never calls still blocks
    // loading; with several missing, only the first in slot order is reported.
    const FailureCase cases[] = {
        {"no library file", ryntest::BinaryDir() + "nowhere/libRynFPGA.so", 0x00080007, 52,
         "Could not find RynFPGA.dll"},
        {"only Ryn436Close missing, although it is never called", Fake("without_Ryn436Close"),
         0x00080002, 78, "Could not locate Ryn436Close() function."},
        {"two missing: the first in slot order is reported",
         Fake("without_RynFPGAClose_and_Ryn412Open"), 0x00080002, 72,
         "Could not locate RynFPGAClose() function."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RYNExc error = LoadFailure(c.path);
        EXPECT_EQ(error.nCode, c.code);
        EXPECT_EQ(error.nLine, c.line);
        EXPECT_EQ(std::string(error.szFile), kSourceFile);
        EXPECT_EQ(error.nAddition, 0u);
        EXPECT_STREQ(error.szText, c.text);
    }
}

TEST(RynFPGALoadTest, LoadingAgainKeepsTheBindingAndTheDestructorCallsNothing) {
    // The complete fake resolves every export in the constructor; calling Load again returns 0 and
    // leaves them resolved.
    auto loader = std::make_unique<PathLoader>(Fake("complete"));
    ASSERT_TRUE(loader->IsLoaded());
    ASSERT_TRUE(loader->AllResolved());
    EXPECT_EQ(loader->Load(), 0);
    EXPECT_TRUE(loader->AllResolved());

    // A second handle keeps the fake mapped, so its counter can be read after the loader is gone.
    ryn::platform::LibraryHandle watch = ryn::platform::LoadLibraryByName(Fake("complete").c_str());
    auto calls = ryn::platform::ResolveFunction<int (*)()>(watch, "FakeCallCount");
    ASSERT_NE(calls, nullptr);
    const int before = calls();
    // The fake counts each call made into it; the open returns null and the close accepts null,
    // which adds two calls.
    EXPECT_EQ(loader->Ryn455Open(0), nullptr);
    loader->Ryn479Close(nullptr);
    EXPECT_EQ(calls(), before + 2);
    loader.reset();
    // Destroying the loader adds no call, so the destructor calls nothing in the library.
    EXPECT_EQ(calls(), before + 2);
    ryn::platform::UnloadLibrary(watch);
}

TEST(RynFPGALoadTest, TheBuiltLibraryOpensAndClosesEveryPagedModel) {
    rynsim::ResetWorld();
    rynsim::SetConfigured(rynsim::Carrier::kPci, 0, true);  // so that it decodes command words
    // The default constructor loads the built module library rather than a fake.
    CRynFPGALoad loader;
    IFRynFPGA* generic = loader.RynFPGAOpen(0);
    IFRyn412* ryn412 = loader.Ryn412Open(0);
    IFRyn427* ryn427 = loader.Ryn427Open(0);
    IFRyn448* ryn448 = loader.Ryn448Open(0);
    IFRyn455* ryn455 = loader.Ryn455Open(0);
    IFRyn479* ryn479 = loader.Ryn479Open(0);
    for (IFRynFPGA* object :
         std::initializer_list<IFRynFPGA*>{generic, ryn412, ryn427, ryn448, ryn455, ryn479}) {
        ASSERT_NE(object, nullptr);
    }
    // Each object reaches the module on board 0.
    ryn455->WriteRegister(0x000C7);
    ryn412->WriteRegister(0x10002);
    // Each word arrives with 0x10000000 added to the value written, in the order of the writes,
    // which shows that both objects reach board 0.
    EXPECT_EQ(rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, 0),
              (std::vector<uint32_t>{0x100000C7, 0x10010002}));
    // Every opened object is handed back to the close function of its own model.
    loader.RynFPGAClose(generic);
    loader.Ryn412Close(ryn412);
    loader.Ryn427Close(ryn427);
    loader.Ryn448Close(ryn448);
    loader.Ryn455Close(ryn455);
    loader.Ryn479Close(ryn479);
}

}  // namespace
