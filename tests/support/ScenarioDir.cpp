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
    m_path = pattern + "/";
}

ScenarioDir::~ScenarioDir() {
    if (m_library) {
        m_library->Close(nullptr);
    }
    m_library.reset();
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void ScenarioDir::AddBuilt(const std::string& builtName, const std::string& asName) {
    // A copy, not a link: the loader would take a link to an already loaded file for that file.
    fs::copy_file(BinaryDir() + builtName, m_path + (asName.empty() ? builtName : asName),
                  fs::copy_options::overwrite_existing);
}

ModuleLibrary& ScenarioDir::Load() {
    if (!m_library) {
        AddBuilt("libRynFPGA.so");
        m_library = std::make_unique<ModuleLibrary>(m_path + "libRynFPGA.so");
    }
    return *m_library;
}

}  // namespace ryntest
