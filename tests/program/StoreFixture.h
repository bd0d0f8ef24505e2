// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file of its own for each test, named through the program's environment variable.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RegistryStore.h"

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zentrim-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = m_dir + "/RYN7712.reg";
        ::setenv(zentrim::kRegistryFileVariable, m_file.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv(zentrim::kRegistryFileVariable);
        std::error_code ignored;
        std::filesystem::permissions(m_file, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }

    void WriteStore(const std::string& text) const {
        std::ofstream(m_file, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string StoreText() const { return ReadFile(m_file); }

    std::string m_dir;
    std::string m_file;
};
