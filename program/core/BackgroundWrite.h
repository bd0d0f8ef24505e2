// SPDX-License-Identifier: GPL-3.0-or-later
// A file written on a thread of its own, one block at a time, while the writer makes the next
// block: a capture's text then costs the file system's copy or the formatting, whichever is
// slower, rather than both.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

#include "OutputFile.h"
#include "Thread.h"

namespace zentrim {

class BackgroundWrite {
public:
    explicit BackgroundWrite(OutputFile& file) : m_file(file) {}
    // Waits for the block being written.
    ~BackgroundWrite();
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    // Appends `bytes` to the file once the block before them is written. They must stay as they
    // are until Wait has returned. A failure stays with the file (OutputFile::Write), which then
    // cannot be committed.
    void Start(std::span<const uint8_t> bytes);
    // Returns once the last block started is written.
    void Wait();

private:
    void Run();

    OutputFile& m_file;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::span<const uint8_t> m_bytes;
    bool m_busy = false;
    bool m_quit = false;
    bool m_started = false;
    ryn::platform::Thread m_thread;  // started with the first block
};

}  // namespace zentrim
