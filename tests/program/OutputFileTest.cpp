// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file whole or not at all: the real name holds the old file until the commit and never
// a part of the new one; links are written through, devices and fifos directly; no space and short
// writes fail the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "OutputFile.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using zentrim::OutputFile;

// Views the string's characters as the byte span that Write takes. The span borrows the string's
// storage, so the string must outlive the call it is passed to.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Each test gets its own scratch directory in m_dir, and every helper names a file inside it.
// Entries can therefore show whether a file written beside the real name stayed behind after a
// commit or a failure.
class OutputFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return m_dir.File(name); }
    void WriteFile(const std::string& name, const std::string& text, fs::perms mode) const {
        // The temporary stream is destroyed at the end of this statement, so the text is on disk
        // before the permissions are set and before any OutputFile opens the name.
        std::ofstream(PathOf(name), std::ios::binary) << text;
        fs::permissions(PathOf(name), mode);
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        // Reads the whole file, byte for byte. A missing file gives an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // What a folder of the scratch directory holds: a beside file left behind shows here.
    std::set<std::string> Entries(const std::string& folder = "") const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(folder))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    ryntest::ScratchDir m_dir{"ryn-output"};
};

// Owner read and write plus group read. The test sets this on the old file and then checks that
// the committed file still has it.
constexpr fs::perms kOwnerReadWriteGroupRead =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

TEST_F(OutputFileTest, ARegularFileIsReplacedAtTheCommitAndKeepsItsMode) {
    WriteFile("data.csv", "old", kOwnerReadWriteGroupRead);
    OutputFile file;
    ASSERT_TRUE(file.Open(PathOf("data.csv"))) << file.Error();
    ASSERT_TRUE(file.Write(Bytes("new ")));
    ASSERT_TRUE(file.Write(Bytes("data")));
    // Both writes have succeeded, yet the real name still reads the old content, because the new
    // bytes are held elsewhere until Commit.
    EXPECT_EQ(ReadFile("data.csv"), "old") << "the real name changes only at the commit";
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(ReadFile("data.csv"), "new data");
    EXPECT_EQ(fs::status(PathOf("data.csv")).permissions(), kOwnerReadWriteGroupRead);
    // After the commit only the real name is in the directory, so the file the writes went to was
    // moved onto it and not left beside it.
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.csv"}));

    // A new file gets what the system gives new files.
    const mode_t oldMask = ::umask(027);
    OutputFile fresh;
    ASSERT_TRUE(fresh.Open(PathOf("fresh.raw")));
    ASSERT_TRUE(fresh.Commit());
    ::umask(oldMask);
    // 0640 is owner read-write plus group read. That is all the 027 mask leaves of read and write
    // for everyone.
    EXPECT_EQ(fs::status(PathOf("fresh.raw")).permissions(), fs::perms(0640));
    // A commit with no writes still creates the file, empty.
    EXPECT_EQ(ReadFile("fresh.raw"), "");
}

TEST_F(OutputFileTest, AFileThatFailsLeavesTheRealNameAsItWas) {
    WriteFile("data.raw", "old", kOwnerReadWriteGroupRead);
    {
        // abandoned leaves scope without Commit. Its destruction must drop the pending bytes and
        // leave no file behind.
        OutputFile abandoned;
        ASSERT_TRUE(abandoned.Open(PathOf("data.raw")));
        ASSERT_TRUE(abandoned.Write(Bytes("never committed")));
    }
    EXPECT_EQ(ReadFile("data.raw"), "old");
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.raw"}));

    // A file size limit cuts the first write short and refuses the next, as a full disk would.
    OutputFile cut;
    ASSERT_TRUE(cut.Open(PathOf("data.raw")));
    // Against a limit of 1000 bytes, this 4096-byte block can store at most the first 1000.
    // Writing past the limit then fails with EFBIG.
    const std::string block(4096, 'x');
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring the
    // signal makes the write return EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    // Only the soft limit is lowered, so setting the saved limits back afterwards is permitted.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = cut.Write(Bytes(block));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    // Error gives the strerror text of the errno that failed the write.
    EXPECT_EQ(cut.Error(), std::strerror(EFBIG));
    // Once a write fails, the file stays failed: further writes and Commit are refused.
    EXPECT_FALSE(cut.Write(Bytes("more"))) << "nothing is added after a failure";
    EXPECT_FALSE(cut.Commit());
    EXPECT_EQ(ReadFile("data.raw"), "old");
    EXPECT_EQ(Entries(), (std::set<std::string>{"data.raw"}));
}

TEST_F(OutputFileTest, LinksAreWrittenThroughAndStay) {
    fs::create_directory(PathOf("store"));
    WriteFile("store/real.csv", "old", fs::perms::owner_read | fs::perms::owner_write);
    // link.csv is relative, so it resolves from the scratch directory that holds it. chain.csv
    // reaches the real file through two links.
    fs::create_symlink("store/real.csv", PathOf("link.csv"));
    fs::create_symlink("link.csv", PathOf("chain.csv"));
    // dangling.csv points, by an absolute path, at a file that does not exist yet. Writing through
    // it must create that target rather than replace the link.
    fs::create_symlink(PathOf("store/new.csv"), PathOf("dangling.csv"));

    for (const char* name : {"chain.csv", "dangling.csv"}) {
        OutputFile file;
        ASSERT_TRUE(file.Open(PathOf(name))) << name << ": " << file.Error();
        ASSERT_TRUE(file.Write(Bytes(name)));
        ASSERT_TRUE(file.Commit()) << name;
    }
    // The file at the end of the chain got the new content and kept its owner-only mode.
    EXPECT_EQ(ReadFile("store/real.csv"), "chain.csv");
    EXPECT_EQ(fs::status(PathOf("store/real.csv")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile("store/new.csv"), "dangling.csv");
    // None of the three links was replaced by a regular file.
    for (const char* link : {"link.csv", "chain.csv", "dangling.csv"}) {
        EXPECT_TRUE(fs::is_symlink(PathOf(link))) << link;
    }
    EXPECT_EQ(Entries("store"), (std::set<std::string>{"real.csv", "new.csv"}));
    // Four entries: store, link.csv, chain.csv and dangling.csv. No temporary file is left.
    EXPECT_EQ(Entries().size(), 4u);
}

TEST_F(OutputFileTest, DevicesAndFifosAreWrittenDirectly) {
    // /dev/full opens normally and fails every write with ENOSPC. It is written both directly and
    // through a link.
    fs::create_symlink("/dev/full", PathOf("full"));
    for (const std::string& path : {std::string("/dev/full"), PathOf("full")}) {
        OutputFile full;
        ASSERT_TRUE(full.Open(path)) << path << ": " << full.Error();
        EXPECT_FALSE(full.Write(Bytes("no room"))) << path;
        EXPECT_EQ(full.Error(), std::strerror(ENOSPC)) << path;
        EXPECT_FALSE(full.Commit()) << path;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_symlink(PathOf("full")));

    OutputFile null;
    ASSERT_TRUE(null.Open("/dev/null"));
    EXPECT_TRUE(null.Write(Bytes("gone")));
    EXPECT_TRUE(null.Commit()) << null.Error();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    // The read end is opened first, with O_NONBLOCK, so that opening the fifo for writing finds a
    // reader and does not wait.
    const int reader = ::open(PathOf("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile pipe;
    ASSERT_TRUE(pipe.Open(PathOf("pipe"))) << pipe.Error();
    EXPECT_TRUE(pipe.Write(Bytes("through")));
    EXPECT_TRUE(pipe.Commit()) << pipe.Error();
    char got[16] = {};
    // "through" is 7 bytes. got is zero-filled and larger than that, so the bytes read end as a C
    // string for EXPECT_STREQ.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    ::close(reader);
    EXPECT_STREQ(got, "through");
    EXPECT_TRUE(fs::is_fifo(PathOf("pipe")));
    // Only the link and the fifo: nothing was created beside them.
    EXPECT_EQ(Entries(), (std::set<std::string>{"full", "pipe"}));
}

TEST_F(OutputFileTest, WhatCannotTakeAFileIsRefusedAtOpen) {
    fs::create_directory(PathOf("folder"));
    // Two links that name each other never resolve, so opening either one fails with ELOOP.
    fs::create_symlink("loop-b", PathOf("loop-a"));
    fs::create_symlink("loop-a", PathOf("loop-b"));
    const struct {
        const char* name;
        int error;
    } cases[] = {{"folder", EISDIR}, {"missing/data.csv", ENOENT}, {"loop-a", ELOOP}};
    for (const auto& c : cases) {
        OutputFile file;
        EXPECT_FALSE(file.Open(PathOf(c.name))) << c.name;
        EXPECT_EQ(file.Error(), std::strerror(c.error)) << c.name;
        // After a refused Open, Write and Commit fail as well.
        EXPECT_FALSE(file.Write(Bytes("x"))) << c.name;
        EXPECT_FALSE(file.Commit()) << c.name;
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"folder", "loop-a", "loop-b"}));
    // The failed open on the folder created nothing inside it.
    EXPECT_TRUE(fs::is_empty(PathOf("folder")));
}

TEST_F(OutputFileTest, AStreamWritesThroughInBlocksAndGoesBadWhenTheFileFails) {
    std::string text;
    for (int line = 0; line < 40000; ++line) {
        text += std::to_string(line) + ",-" + std::to_string(line * 7) + "\n";
    }
    {
        OutputFile file;
        ASSERT_TRUE(file.Open(PathOf("big.csv")));
        // The buffer passes the stream's characters to file's Write. file is declared first, so it
        // outlives the buffer that refers to it.
        zentrim::OutputFileBuffer buffer(file);
        std::ostream out(&buffer);
        out << text;
        // The flush hands the last partial block to the file before Commit. Committing first would
        // leave that block out.
        out.flush();
        EXPECT_TRUE(out.good());
        EXPECT_TRUE(file.Commit());
    }
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing both long texts on a
    // mismatch.
    EXPECT_TRUE(ReadFile("big.csv") == text) << "the stream's text differs";

    OutputFile full;
    ASSERT_TRUE(full.Open("/dev/full"));
    zentrim::OutputFileBuffer buffer(full);
    std::ostream out(&buffer);
    out << text;
    out.flush();
    // The failed Write on /dev/full shows up in the stream as a bad state after the flush.
    EXPECT_FALSE(out.good());
}

}  // namespace
