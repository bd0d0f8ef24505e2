// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for tests of the module library that read and write files: each test runs on the
// simulated carrier in a fresh, empty working directory of its own that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "SimFixture.h"
#include "Thrown.h"

namespace ryntest {

class WorkDirFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        m_sHome = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
    }
    void TearDown() override {
        std::filesystem::current_path(m_sHome);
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
    ScratchDir m_dir{"ryn-work"};
};

}  // namespace ryntest
