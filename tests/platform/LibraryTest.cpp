#include <gtest/gtest.h>

#include <cerrno>

#include "LastError.h"
#include "Library.h"
#include "MessageBox.h"
#include "StderrCapture.h"

using namespace ryn::platform;

TEST(LibraryFileName, MapsLibraryNamesToThisPlatformsFiles) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"RynDrv.dll", "libRynDrv.so"}, {"RynDrvUsb.DLL", "libRynDrvUsb.so"},
        {"RynFPGA", "libRynFPGA.so"},   {"libRynSim.so", "libRynSim.so"},
        {"libm.so.6", "libm.so.6"},     {"/opt/ryn/libRynDrv.so", "/opt/ryn/libRynDrv.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryFileName(c.name), c.file) << c.name;
    }
}

TEST(LoadLibraryByName, MissingLibrarySetsNotFound) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryByName("NoSuchRynLibrary.dll"), nullptr);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));
}

TEST(LoadLibraryByName, ResolvesAndUnloadsASystemLibrary) {
    LibraryHandle library = LoadLibraryByName("libm.so.6");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(ResolveExport(library, "cos"), nullptr);
    EXPECT_EQ(ResolveExport(library, "NoSuchExport"), nullptr);
    UnloadLibrary(library);
}

TEST(MessageBox, IsOneLineOnStandardErrorWithTheDefaultTitle) {
    ryntest::StderrCapture capture;
    ShowMessageBox("7e");
    ShowMessageBox("Could not find RynDrvUsb.dll", "Zentrim");
    EXPECT_EQ(capture.Text(), "Error: 7e\nZentrim: Could not find RynDrvUsb.dll\n");
}
