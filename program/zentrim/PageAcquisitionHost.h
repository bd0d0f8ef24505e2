// A page's read, store and log services as the acquisition operations take them.
#pragma once

#include "AcquisitionFiles.h"
#include "DlgRynFPGA.h"

// Each override passes its arguments to the page and returns its result unchanged. The page is
// held by reference and must outlive this host.
class CPageAcquisitionHost final : public zentrim::IAcquisitionHost {
public:
    explicit CPageAcquisitionHost(CDlgRynFPGA& page) : m_page(page) {}
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        return m_page.ReadData(buffer, bytes, link);
    }
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        return m_page.StoreData(file, buffer, bytes, bitsPerSample);
    }
    void AddLog(const std::string& text) override { m_page.AddLog(text); }

private:
    CDlgRynFPGA& m_page;
};
