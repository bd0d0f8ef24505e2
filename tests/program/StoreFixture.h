// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file of its own for each test, named through the program's environment variable.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "RegistryStore.h"
#include "ScratchDir.h"

// Each test gets its own scratch settings file, named through the environment variable so that the
// store code reads and writes that file.
class StoreFixture : public ::testing::Test {
protected:
    // The last argument, 1, overwrites any value already in the environment.
    void SetUp() override { ::setenv(zentrim::kRegistryFileVariable, m_file.c_str(), 1); }
    // Unsetting the variable keeps the file name from leaking into later tests.
    void TearDown() override { ::unsetenv(zentrim::kRegistryFileVariable); }

    void WriteStore(const std::string& text) const {
        // Truncating replaces the whole file with exactly the given text.
        std::ofstream(m_file, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string StoreText() const { return ReadFile(m_file); }

    ryntest::ScratchDir m_dir{"zentrim-store"};
    // m_file is declared after m_dir, so the directory exists when the file name is built from it.
    std::string m_file = m_dir.File("RYN7712.reg");
};
