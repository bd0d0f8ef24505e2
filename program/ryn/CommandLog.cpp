#include "CommandLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace ryn::cli {

namespace {

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

CommandLog::~CommandLog() {
    Close();
}

bool CommandLog::Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "w");
    if (m_file == nullptr) {
        return false;
    }
    std::fputs("# ryn command log\n", m_file);
    Check();
    if (m_error != 0) {
        Close();
        errno = m_error;
        return false;
    }
    return true;
}

// Keeps the first error of a write or flush: the run goes on, and its end reports the log lost.
void CommandLog::Check() {
    if ((std::fflush(m_file) != 0 || std::ferror(m_file) != 0) && m_error == 0) {
        m_error = errno != 0 ? errno : EIO;
    }
}

int CommandLog::Close() {
    if (m_file != nullptr) {
        errno = 0;
        if (std::fclose(m_file) != 0 && m_error == 0) {
            m_error = errno != 0 ? errno : EIO;
        }
        m_file = nullptr;
    }
    return m_error;
}

void CommandLog::Add(const LogEntry& entry) {
    if (m_file == nullptr) {
        return;
    }
    if (entry.kind == LogEntry::Kind::kWord) {
        std::fprintf(m_file, "%s word 0x%08x\n", TimeStamp().c_str(), entry.word);
    } else {
        std::fprintf(m_file, "%s configure %s%s\n", TimeStamp().c_str(), entry.path.c_str(),
                     entry.quick ? " quick" : "");
    }
    // A run that is cut short still leaves every word it sent on record.
    Check();
}

ParsedLog ReadCommandLog(const std::string& path) {
    ParsedLog log;
    std::ifstream in(path);
    if (!in) {
        log.error = path + ": " + std::strerror(errno);
        return log;
    }
    std::string line;
    for (uint32_t number = 1; std::getline(in, line); ++number) {
        const auto fail = [&](const std::string& reason) {
            log.entries.clear();
            log.error = path + ":" + std::to_string(number) + ": " + reason;
        };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string stamp;
        std::string kind;
        words >> stamp >> kind;
        LogEntry entry;
        if (kind == "word") {
            std::string value;
            words >> value;
            char* end = nullptr;
            errno = 0;
            const unsigned long long word = std::strtoull(value.c_str(), &end, 16);
            if (value.empty() || *end != '\0' || errno != 0 || word > 0xFFFFFFFFull) {
                fail("not a 32-bit command word: \"" + value + "\"");
                return log;
            }
            entry.word = static_cast<uint32_t>(word);
        } else if (kind == "configure") {
            entry.kind = LogEntry::Kind::kConfigure;
            std::string rest;
            std::getline(words, rest);
            rest.erase(0, rest.find_first_not_of(' '));
            constexpr const char* kQuick = " quick";
            if (rest.size() > 6 && rest.compare(rest.size() - 6, 6, kQuick) == 0) {
                entry.quick = true;
                rest.resize(rest.size() - 6);
            }
            if (rest.empty()) {
                fail("configure without a file");
                return log;
            }
            entry.path = rest;
        } else {
            fail("expected \"<time> word 0x...\" or \"<time> configure FILE\", got \"" + line +
                 "\"");
            return log;
        }
        log.entries.push_back(entry);
    }
    return log;
}

}  // namespace ryn::cli
