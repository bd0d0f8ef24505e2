// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file whole or not at all. The bytes go into a new file beside the target, which takes
// the target's name only once every byte is on the disk, so that a failure (no space, a short
// write, a crash) never leaves a cut-off file under the real name. What a name stands for is
// respected: a symbolic link is followed and the file it names is replaced (the link stays), and a
// device or a fifo is written directly, as there is no file to put in its place.
#pragma once

#include <cstdint>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

namespace zentrim {

class OutputFile {
public:
    OutputFile() = default;
    // Abandons whatever was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts writing the file `path` names; false, with the reason in Error(), when it cannot.
    bool Open(const std::string& path);
    // Appends a block. False when any of it did not get written; the file then cannot be
    // committed.
    bool Write(std::span<const uint8_t> bytes);
    // Puts everything written in place: flushed to the disk, then renamed over the target, which
    // keeps its permissions. False, with the target as it was, when any step fails.
    bool Commit();
    // Drops what was written (a device keeps what it was sent).
    void Abandon();

    // The system's reason for the last failure.
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int error);

    int m_fd = -1;
    std::string m_target;  // the file written in the end, links followed
    std::string m_beside;  // the new file beside it; empty when the target is written directly
    std::string m_error;
    bool m_failed = false;
};

// A stream buffer that appends what is put into it to an OutputFile in blocks, for writers that
// use std::ostream. A block that cannot be written makes the stream bad.
class OutputFileBuffer final : public std::streambuf {
public:
    explicit OutputFileBuffer(OutputFile& file);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();

    OutputFile& m_file;
    std::vector<char> m_block;
};

}  // namespace zentrim
