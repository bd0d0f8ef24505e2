// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for the pages' plain flows on the simulated carrier: a scratch directory as the current
// directory, a recording log, and the acquisition services over the generic module object.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AcquisitionFiles.h"
#include "ScratchDir.h"
#include "SimFixture.h"

class RecordingLog : public zentrim::ILogSink {
public:
    void ClearLog() override { text.clear(); }
    void AppendLog(const std::string& line) override { text += "\r\n" + line; }
    std::string text;
};

class PageFlowFixture : public ryntest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        m_home = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        m_generic = Open();
        m_host = std::make_unique<zentrim::FlowAcquisitionHost>(m_generic->get(), m_log);
    }
    void TearDown() override {
        m_host.reset();
        m_generic.reset();
        for (auto& [object, close] : m_models) {
            close(object);
        }
        std::filesystem::current_path(m_home);
        SimFixture::TearDown();
    }

    // A model object through its own open and close exports ("Ryn479").
    template <typename Interface>
    Interface* OpenModel(const std::string& model) {
        using OpenFn = Interface* (*)(uint32_t);
        auto* object = Library().Get<OpenFn>((model + "Open").c_str())(0);
        m_models.emplace_back(object, Library().Get<PFN_RynFPGAClose>((model + "Close").c_str()));
        return object;
    }

    // The decimal values of a capture file, one per line.
    static std::vector<uint32_t> FileValues(const std::string& path) {
        std::ifstream in(path);
        std::vector<uint32_t> values;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line != "\r") {
                values.push_back(static_cast<uint32_t>(std::stoul(line)));
            }
        }
        return values;
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // The reads that began on the board since the trace was last cleared.
    static size_t ReadsBegun() {
        size_t reads = 0;
        for (const rynsim::TraceEntry& entry : rynsim::Trace(rynsim::Carrier::kPci, 0)) {
            reads += entry.kind == rynsim::TraceKind::kRead ? 1 : 0;
        }
        return reads;
    }

    std::unique_ptr<ryntest::OpenModule> m_generic;
    RecordingLog m_log;
    std::unique_ptr<zentrim::FlowAcquisitionHost> m_host;
    std::vector<std::pair<IFRynFPGA*, PFN_RynFPGAClose>> m_models;
    std::filesystem::path m_home;
    ryntest::ScratchDir m_dir{"zentrim-page"};
};
