// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScenarioDir.h"

#include <filesystem>

namespace ryntest {

namespace fs = std::filesystem;

ScenarioDir::ScenarioDir() : m_dir("ryn-scenario"), m_sPath(m_dir.Path() + "/") {
    fs::create_directories(DriverDir());
}

ScenarioDir::~ScenarioDir() {
    if (m_pLibrary) {
        m_pLibrary->Close(nullptr);
    }
    m_pLibrary.reset();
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
