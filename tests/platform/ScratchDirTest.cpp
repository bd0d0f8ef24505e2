// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' own scratch folders: new and apart for every object, under the temporary directory,
// gone whole with the object; one that cannot be made stops the test with the reason.
#include "ScratchDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// $TMPDIR named for one test, the old value put back afterwards.
class TmpDirNamed {
public:
    // Saves the current TMPDIR before replacing it so the destructor can restore it. A TMPDIR set
    // to an empty string is saved as an empty value, not treated as unset.
    explicit TmpDirNamed(const std::string& dir) {
        if (const char* old = std::getenv("TMPDIR")) {
            m_old = old;
        }
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    // Puts the saved value back, or removes TMPDIR if it was unset at construction, so a run that
    // started without TMPDIR ends without it.
    ~TmpDirNamed() {
        if (m_old) {
            ::setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // Copying is deleted so that only one object restores the saved value when its scope ends.
    TmpDirNamed(const TmpDirNamed&) = delete;
    TmpDirNamed& operator=(const TmpDirNamed&) = delete;

private:
    // Stays empty only when TMPDIR was unset, so the destructor can tell unset apart from
    // set-to-empty.
    std::optional<std::string> m_old;
};

TEST(ScratchDir, EachIsNewUnderTheTemporaryDirectoryAndGoesWholeWithItsObject) {
    // The base is made under the real temporary directory before it is named as TMPDIR. The
    // folders below then land inside it, and an empty base at the end shows nothing else was left
    // behind.
    const ryntest::ScratchDir base("scratch-base");
    const TmpDirNamed named(base.Path());
    // Copied out of the inner scope so existence can still be checked after both objects are
    // destroyed.
    std::string first;
    std::string second;
    {
        const ryntest::ScratchDir one("my-test");
        // The same prefix twice: the two names must still differ.
        const ryntest::ScratchDir two("my-test");
        first = one.Path();
        second = two.Path();
        EXPECT_NE(first, second);
        for (const std::string& path : {first, second}) {
            EXPECT_TRUE(fs::is_directory(path)) << path;
            EXPECT_EQ(fs::path(path).parent_path(), fs::path(base.Path())) << path;
            const std::string name = fs::path(path).filename().string();
            EXPECT_TRUE(name.starts_with("my-test-")) << name;
            // The name is the prefix, a dash and six more characters, the same length as the
            // template my-test-XXXXXX.
            EXPECT_EQ(name.size(), std::string("my-test-XXXXXX").size()) << name;
        }
        EXPECT_EQ(one.File("store/kept.raw"), first + "/store/kept.raw");
        // A nested tree with files, so only a recursive removal leaves nothing. Creating
        // store/deeper also creates store.
        fs::create_directories(one.File("store/deeper"));
        std::ofstream(one.File("store/kept.raw")) << "kept";
        std::ofstream(one.File("store/deeper/more.txt")) << "more";
        // If the writes failed, the removal checks below would prove nothing, so the test stops
        // here.
        ASSERT_TRUE(fs::exists(one.File("store/deeper/more.txt")));
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_empty(base.Path()));
}

TEST(ScratchDir, OneThatCannotBeMadeSaysWhereAndWhy) {
    const ryntest::ScratchDir base("scratch-base");
    // A plain file where a folder is expected, for the Not a directory case.
    std::ofstream(base.File("plain")) << "not a folder";
    const struct {
        std::string tmpDir;
        std::string prefix;
        std::string reason;
    } cases[] = {
        {base.File("missing"), "my-test", "No such file or directory"},
        {base.File("plain"), "my-test", "Not a directory"},
        // A temporary directory that is there, and a prefix naming a folder that is not.
        {base.Path(), "gone/my-test", "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Scoped to one loop pass, so TMPDIR is restored before the next case names its own.
        const TmpDirNamed named(c.tmpDir);
        try {
            const ryntest::ScratchDir dir(c.prefix);
            // Reached only if construction did not throw, which means a folder was made where none
            // could be.
            ADD_FAILURE() << "made " << dir.Path();
        } catch (const std::runtime_error& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find(c.tmpDir), std::string::npos) << said;
            // The third case's template is gone/my-test-XXXXXX, so the missing folder part of the
            // prefix shows in the message.
            EXPECT_NE(said.find(c.prefix + "-XXXXXX"), std::string::npos) << said;
            EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        }
    }
    // Only the plain file remains in base: no failing case created a folder or anything else.
    EXPECT_EQ(std::distance(fs::directory_iterator(base.Path()), fs::directory_iterator()), 1)
        << "nothing made beside the file";
}

}  // namespace
