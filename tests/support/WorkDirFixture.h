// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for tests of the module library that read and write files: each test runs on the
// simulated carrier in a fresh, empty working directory of its own that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "Thrown.h"

namespace ryntest {

class WorkDirFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        m_sHome = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "ryn-work-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_sDir = pattern;
        std::filesystem::current_path(m_sDir);
    }
    void TearDown() override {
        std::filesystem::current_path(m_sHome);
        std::error_code ignored;
        std::filesystem::remove_all(m_sDir, ignored);
        SimFixture::TearDown();
    }

    static void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path m_sHome;
    std::filesystem::path m_sDir;
};

}  // namespace ryntest
