// SPDX-License-Identifier: GPL-3.0-or-later
// The page flows' services over a running action's context, for the views that run the flows
// themselves (ryn, the Python module): reads, stores, the log and the send notifications go to
// the action; where a capture goes (MakeSink) is the view's own.
#pragma once

#include <cstdint>
#include <string>

#include "Ryn427Acquire.h"
#include "Session.h"

namespace zentrim {

class ContextHost : public IRyn427Host {
public:
    // The action the flows run in; set before they run.
    void Attach(ActionContext& context) { m_context = &context; }
    ActionContext& Context() { return *m_context; }

    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        return m_context->ReadData(buffer, bytes, link);
    }
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        return m_context->StoreData(file, buffer, bytes, bitsPerSample);
    }
    int ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block) override {
        return m_context->ReadBlocks(bytes, link, block);
    }
    void AddLog(const std::string& text) override { m_context->AppendLog(text); }
    void KeepRecord(const RYNExc& record) override { m_context->KeepRecord(record); }
    void InstallCallback() override { m_context->InstallCallback(); }
    void RemoveCallback() override { m_context->RemoveCallback(); }

protected:
    ~ContextHost() = default;

private:
    ActionContext* m_context = nullptr;
};

}  // namespace zentrim
