// SPDX-License-Identifier: GPL-3.0-or-later
// Files made under new names: where temporary files go, that every file is new and private to
// its maker, and that a temporary file is gone with its object.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "LastError.h"
#include "ScratchDir.h"
#include "TemporaryFile.h"

using namespace ryn::platform;
namespace fs = std::filesystem;

namespace {

// A scratch folder named as $TMPDIR for the test, the old value put back afterwards.
class TemporaryFileTest : public ::testing::Test {
protected:
    // The member m_dir is already built when SetUp runs, so it lies under the previous temporary
    // directory while TMPDIR then points into it.
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) {
            m_oldTmpDir = old;
        }
        ::setenv("TMPDIR", m_dir.Path().c_str(), 1);
    }
    // Restores TMPDIR, or unsets it if there was none. The member m_dir is destroyed after
    // TearDown and removes whatever the test left.
    void TearDown() override {
        if (m_oldTmpDir) {
            ::setenv("TMPDIR", m_oldTmpDir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    // Made under the temporary directory as it was before the test named its own.
    const ryntest::ScratchDir m_dir{"ryn-tmpdir"};
    // Stays empty when TMPDIR was unset before the test.
    std::optional<std::string> m_oldTmpDir;
};

TEST_F(TemporaryFileTest, TheDirectoryIsTmpdirWhenItIsSetElseTmp) {
    EXPECT_EQ(TemporaryDirectory(), m_dir.Path());
    ::setenv("TMPDIR", "", 1);
    // An empty TMPDIR counts as unset, so the fallback /tmp is used.
    EXPECT_EQ(TemporaryDirectory(), "/tmp");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(TemporaryDirectory(), "/tmp");
}

TEST_F(TemporaryFileTest, EveryNewFileHasANameOfItsOwnAndTheModeAsked) {
    // A fixed umask of 022 makes the mode exact: 0666 masked by 022 gives 0644. The old mask is
    // put back after the loop.
    const mode_t oldMask = ::umask(022);
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        std::string path;
        const int fd = CreateNewFile(m_dir.Path(), "part-", ".tmp", 0666, &path);
        ASSERT_GE(fd, 0) << i;
        ::close(fd);
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_dir.Path()));
        EXPECT_TRUE(name.starts_with("part-") && name.ends_with(".tmp")) << name;
        // The 5 characters of part-, six unique characters, then the 4 characters of .tmp: 15 in
        // all.
        EXPECT_EQ(name.size(), 5u + 6u + 4u) << name;
        // Duplicates collapse in the set, so a final size of 50 shows every path was distinct.
        names.insert(path);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0644u) << "the mode less the umask";
    }
    ::umask(oldMask);
    EXPECT_EQ(names.size(), 50u);

    // On failure the out-path must keep its old value.
    std::string untouched = "unchanged";
    // Cleared first so that the ENOENT can only come from this call.
    SetLastError(0);
    // Failure returns -1 and records the errno value as the last error.
    EXPECT_EQ(CreateNewFile(m_dir.File("missing"), "part-", "", 0600, &untouched), -1);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(untouched, "unchanged");
}

TEST_F(TemporaryFileTest, ATemporaryFileIsPrivateAndGoneWithItsObject) {
    std::string path;
    {
        // Created in TMPDIR, which SetUp pointed at m_dir.
        TemporaryFile file("RawData-", ".tmp");
        ASSERT_TRUE(file.IsOpen());
        path = file.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_dir.Path()));
        // Owner read and write only, regardless of the umask.
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_GE(std::fputs("data", file.Stream()), 0);
        // Flushed so that a separate reader sees the bytes while the file is still open.
        ASSERT_EQ(std::fflush(file.Stream()), 0);
        std::ifstream in(path);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "data");
    }
    EXPECT_FALSE(fs::exists(path));
    // Destroying the object removed the file and left nothing beside it.
    EXPECT_TRUE(fs::is_empty(m_dir.Path()));

    ::setenv("TMPDIR", m_dir.File("missing").c_str(), 1);
    SetLastError(0);
    // With TMPDIR naming a missing folder, construction does not throw. The failure shows through
    // IsOpen and LastError instead.
    const TemporaryFile missing("RawData-", ".tmp");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(LastError(), static_cast<uint32_t>(ENOENT));
}

}  // namespace
