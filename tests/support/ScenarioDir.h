// SPDX-License-Identifier: GPL-3.0-or-later
// A directory of its own for one loading scenario: a copy of the module library with the driver
// libraries the scenario chooses (the simulated ones, broken ones, or none) in that copy's private
// driver folder, so the library finds exactly those.
#pragma once

#include <memory>
#include <string>

#include "ModuleLibrary.h"
#include "ScratchDir.h"

namespace ryntest {

class ScenarioDir {
public:
    ScenarioDir();
    ~ScenarioDir();
    ScenarioDir(const ScenarioDir&) = delete;
    ScenarioDir& operator=(const ScenarioDir&) = delete;

    // Copies a driver into the scenario's driver folder, under another name if given: a bare
    // name from the simulated drivers' folder, a relative path from the build's binary directory.
    void AddBuilt(const std::string& builtName, const std::string& asName = "");
    // The folder the scenario's library looks for its drivers in, last.
    std::string DriverDir() const { return m_sPath + "rynfpga/sim/"; }
    // Copies the module library in and loads that copy.
    ModuleLibrary& Load();
    const std::string& Path() const { return m_sPath; }

private:
    ScratchDir m_dir;
    std::string m_sPath;
    std::unique_ptr<ModuleLibrary> m_pLibrary;
};

}  // namespace ryntest
