// A directory of its own for one loading scenario: a copy of the module library beside the driver
// libraries the scenario chooses (the simulated ones, broken ones, or none), so the library finds
// exactly those.
#pragma once

#include <memory>
#include <string>

#include "ModuleLibrary.h"

namespace ryntest {

class ScenarioDir {
public:
    ScenarioDir();
    ~ScenarioDir();
    ScenarioDir(const ScenarioDir&) = delete;
    ScenarioDir& operator=(const ScenarioDir&) = delete;

    // Copies a file from the build's binary directory, under another name if given.
    void AddBuilt(const std::string& builtName, const std::string& asName = "");
    // Copies the module library in and loads that copy.
    ModuleLibrary& Load();
    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
    std::unique_ptr<ModuleLibrary> m_pLibrary;
};

}  // namespace ryntest
