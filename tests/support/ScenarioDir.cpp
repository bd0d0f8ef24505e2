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
    fs::copy_file(BinaryDir() + builtName, m_sPath + (asName.empty() ? builtName : asName),
                  fs::copy_options::overwrite_existing);
}

ModuleLibrary& ScenarioDir::Load() {
    if (!m_pLibrary) {
        AddBuilt("libRynFPGA.so");
        m_pLibrary = std::make_unique<ModuleLibrary>(m_sPath + "libRynFPGA.so");
    }
    return *m_pLibrary;
}

}  // namespace ryntest
