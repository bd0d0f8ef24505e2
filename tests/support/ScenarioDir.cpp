// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScenarioDir.h"

#include <filesystem>
#include <stdexcept>

namespace ryntest {

namespace fs = std::filesystem;

ScenarioDir::ScenarioDir() {
    std::string pattern = (fs::temp_directory_path() / "ryn-scenario-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scenario directory");
    }
    m_sPath = pattern + "/";
    fs::create_directories(DriverDir());
}

ScenarioDir::~ScenarioDir() {
    if (m_pLibrary) {
        m_pLibrary->Close(nullptr);
    }
    m_pLibrary.reset();
    std::error_code ignored;
    fs::remove_all(m_sPath, ignored);
}

void ScenarioDir::AddBuilt(const std::string& builtName, const std::string& asName) {
    // A copy, not a link: the loader would take a link to an already loaded file for that file.
    const bool bare = builtName.find('/') == std::string::npos;
    const std::string from = (bare ? SimDriverDir() : BinaryDir()) + builtName;
    const std::string name = asName.empty() ? fs::path(builtName).filename().string() : asName;
    fs::copy_file(from, DriverDir() + name, fs::copy_options::overwrite_existing);
}

ModuleLibrary& ScenarioDir::Load() {
    if (!m_pLibrary) {
        fs::copy_file(BinaryDir() + "libRynFPGA.so", m_sPath + "libRynFPGA.so",
                      fs::copy_options::overwrite_existing);
        m_pLibrary = std::make_unique<ModuleLibrary>(m_sPath + "libRynFPGA.so");
    }
    return *m_pLibrary;
}

}  // namespace ryntest
