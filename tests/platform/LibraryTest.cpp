// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "LastError.h"
#include "Library.h"
#include "MessageBox.h"
#include "ScratchDir.h"
#include "StderrCapture.h"

using namespace ryn::platform;

// A bare name or one ending in ".dll" (in any case) becomes "lib<name>.so". Names already in the
// lib…so form, versioned system names and paths pass through unchanged.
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

// A non-empty ABI version is appended after ".so", and an empty one adds nothing.
TEST(LibraryFileName, AnAbiVersionNamesTheRuntimeFile) {
    EXPECT_EQ(LibraryFileName("RynFPGA.dll", "2"), "libRynFPGA.so.2");
    EXPECT_EQ(LibraryFileName("RynFPGA.dll", ""), "libRynFPGA.so");
    // A path or a platform file name is taken as it is.
    EXPECT_EQ(LibraryFileName("/opt/lib/libRynFPGA.so", "2"), "/opt/lib/libRynFPGA.so");
}

namespace {

// Folders for a search: some hold a copy of libm under the name the search asks for, one holds a
// file of that name that is no library.
class SearchFolders : public testing::Test {
protected:
    // The real libm is found by resolving cos and asking which directory holds that binary. It is
    // copied as libRynSearch.so into "first" and "second", and "broken" gets a text file of the
    // same name. "empty" stays empty.
    void SetUp() override {
        for (const char* name : {"empty", "first", "second", "broken"}) {
            std::filesystem::create_directory(m_root.File(name));
        }
        LibraryHandle libm = LoadLibraryByName("libm.so.6");
        // An ASSERT in SetUp stops the test before any copy is attempted if libm cannot load.
        ASSERT_NE(libm, nullptr);
        const std::string libmPath = DirectoryOfBinary(ResolveExport(libm, "cos")) + "libm.so.6";
        UnloadLibrary(libm);
        std::filesystem::copy_file(libmPath, m_root.File("first/libRynSearch.so"));
        std::filesystem::copy_file(libmPath, m_root.File("second/libRynSearch.so"));
        std::ofstream(m_root.File("broken/libRynSearch.so")) << "not a library";
    }

    // The trailing slash matches the form DirectoryOfBinary returns, which SetUp also relies on
    // when it appends a file name, so folders compare as plain strings.
    std::string Folder(const char* name) const { return m_root.File(name) + "/"; }
    // The folder the loaded library came from, or "" when none loaded.
    static std::string LoadedFrom(LibraryHandle library) {
        if (library == nullptr) {
            return "";
        }
        const std::string folder = DirectoryOfBinary(ResolveExport(library, "cos"));
        UnloadLibrary(library);
        return folder;
    }

    ryntest::ScratchDir m_root{"ryn-search"};
};

}  // namespace

// The order of the list decides which copy loads: swapping "first" and "second" swaps the result,
// and "empty" is passed over.
TEST_F(SearchFolders, TheFirstFolderHoldingTheFileIsUsed) {
    EXPECT_EQ(LoadedFrom(LoadLibraryFromFolders(
                  "RynSearch.dll", {Folder("empty"), Folder("first"), Folder("second")})),
              Folder("first"));
    EXPECT_EQ(
        LoadedFrom(LoadLibraryFromFolders("RynSearch.dll", {Folder("second"), Folder("first")})),
        Folder("second"));
}

// The file in "broken" exists but fails to load, and the search stops there instead of going on to
// "first". The call returns null, sets the last error to ENOEXEC, and the failure text names that
// file's path.
TEST_F(SearchFolders, AFileThatDoesNotLoadEndsTheSearch) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryFromFolders("RynSearch.dll", {Folder("broken"), Folder("first")}),
              nullptr);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOEXEC));
    EXPECT_NE(LastLoadFailure().find("broken/libRynSearch.so"), std::string::npos)
        << LastLoadFailure();
}

// When no folder holds the file, the last error is ENOENT and the failure text is the loader's
// message for the mapped name.
TEST_F(SearchFolders, NoFolderHoldingTheFileIsNotFound) {
    SetLastError(0);
    // "" is the system's search, which has no such library either.
    EXPECT_EQ(LoadLibraryFromFolders("RynSearch.dll", {Folder("empty"), ""}), nullptr);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(LastLoadFailure(),
              "libRynSearch.so: cannot open shared object file: No such file or directory");
    // The system's search is one of the places.
    EXPECT_NE(LoadLibraryFromFolders("libm.so.6", {Folder("empty"), ""}), nullptr);
}

TEST(LoadLibraryByName, MissingLibrarySetsNotFound) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryByName("NoSuchRynLibrary.dll"), nullptr);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));
}

// An unknown export gives null rather than an error.
TEST(LoadLibraryByName, ResolvesAndUnloadsASystemLibrary) {
    LibraryHandle library = LoadLibraryByName("libm.so.6");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(ResolveExport(library, "cos"), nullptr);
    EXPECT_EQ(ResolveExport(library, "NoSuchExport"), nullptr);
    UnloadLibrary(library);
}

// Each message is one line on standard error, "title: text"; with no title given, "Error" is used.
TEST(MessageBox, IsOneLineOnStandardErrorWithTheDefaultTitle) {
    ryntest::StderrCapture capture;
    ShowMessageBox("7e");
    ShowMessageBox("Could not find RynDrvUsb.dll", "Zentrim");
    EXPECT_EQ(capture.Text(), "Error: 7e\nZentrim: Could not find RynDrvUsb.dll\n");
}
