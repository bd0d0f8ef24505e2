// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of its own for one test's files: made new under the temporary directory, named after
// its test (PREFIX-XXXXXX) so that a folder left by a killed run says whose it was, and removed
// whole with the object, whatever the test left in it.
#pragma once

#include <string>
#include <string_view>

namespace ryntest {

class ScratchDir {
public:
    // Throws std::runtime_error with the folder and the reason when it cannot be made, so the
    // test stops before it writes anywhere else.
    explicit ScratchDir(std::string_view prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder, without a separator at the end.
    const std::string& Path() const { return m_path; }
    // Where `name` (a relative path, "store/kept.raw") lies in the folder.
    std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

}  // namespace ryntest
