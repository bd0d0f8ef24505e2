// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCapture.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "MappedFile.h"
#include "StoredCapture.h"

namespace ryn::analysis {

namespace {

// Fail shows at most this many characters of the failing line, counted from the line's start.
constexpr size_t kShownChars = 40;

// Walks the mapped bytes of one capture file forward, a value or a line at a time, keeping the
// current line's number and start for Fail's message. The caller checks AtEnd before
// SkipEmptyLine, SkipDateLine or Value, because these read the byte under the cursor.
class TextCursor {
public:
    explicit TextCursor(const MappedFile& file)
        : m_path(file.Path()),
          m_at(reinterpret_cast<const char*>(file.Data())),
          m_end(m_at + file.Size()),
          m_lineStart(m_at) {}

    bool AtEnd() const { return m_at == m_end; }
    uint64_t Line() const { return m_line; }

    // Lines in the file, for reserving the columns once. Eight bytes at a time: a byte equal to
    // the line feed becomes zero, and each zero byte sets exactly one high bit (no borrow between
    // bytes), so one population count per word counts them; a memchr per line would cost more
    // than the parsing it prepares.
    size_t CountLines() const {
        constexpr uint64_t kFeeds = 0x0A0A0A0A0A0A0A0Aull;
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        // Starts at one because the bytes after the last line feed, or a file with no feed, still
        // form a line; a trailing feed adds one more, which only over-reserves.
        size_t lines = 1;
        const char* at = m_at;
        for (; m_end - at >= 8; at += 8) {
            uint64_t word;
            std::memcpy(&word, at, sizeof word);
            const uint64_t y = word ^ kFeeds;
            // A line-feed byte gives y 0, so (0 + 0x7F) | 0 | 0x7F is 0x7F and the complement
            // leaves only bit 7; for any other byte the sum or y itself sets bit 7 and the
            // complement clears it.
            lines += static_cast<size_t>(std::popcount(~(((y & kLow7) + kLow7) | y | kLow7)));
        }
        // The last zero to seven bytes, fewer than a word.
        for (; at < m_end; ++at) {
            lines += *at == '\n' ? 1 : 0;
        }
        return lines;
    }

    // An empty line, consumed; false when the line holds something.
    bool SkipEmptyLine() {
        if (*m_at == '\n') {
            ++m_at;
            NextLine();
            return true;
        }
        // A CRLF ending; a lone carriage return is not an empty line and falls through to the
        // value parse.
        if (*m_at == '\r' && m_at + 1 < m_end && m_at[1] == '\n') {
            m_at += 2;
            NextLine();
            return true;
        }
        return false;
    }

    // The line the library writes before an acquisition, "DD/MM/YYYY at hh:mm:ss", consumed.
    bool SkipDateLine() {
        constexpr ptrdiff_t kDateLength = 22;
        // "DD/MM/YYYY" fills offsets 0 to 9, " at " 10 to 13 and "hh:mm:ss" 14 to 21, so 22 bytes;
        // only the slashes at 2 and 5 and the " at " are checked, not the digits.
        if (m_end - m_at < kDateLength || m_at[2] != '/' || m_at[5] != '/' ||
            std::memcmp(m_at + 10, " at ", 4) != 0) {
            return false;
        }
        // The text is dropped; the whole line is consumed, whatever it holds after the date.
        RestOfLine();
        return true;
    }

    // One value; a negative one is kept as its 32-bit two's complement.
    uint32_t Value(ParsedText& parsed) {
        int64_t value = 0;
        // std::from_chars takes an optional minus but no plus sign or leading space, so "+5" or "
        // 5" fail as not a number.
        const auto [next, error] = std::from_chars(m_at, m_end, value);
        // The accepted range runs from INT32_MIN to UINT32_MAX, the signed and unsigned 32-bit
        // codes together; it is tested first because an out-of-range result also carries a nonzero
        // error.
        if (error == std::errc::result_out_of_range ||
            (error == std::errc{} && (value < std::numeric_limits<int32_t>::min() ||
                                      value > std::numeric_limits<uint32_t>::max()))) {
            Fail("value out of the 32-bit range");
        }
        if (error != std::errc{}) {
            Fail("not a number");
        }
        m_at = next;
        // "-1" sets negative and returns 0xFFFFFFFF; "4294967295" raises largest to that value;
        // "4294967296" fails.
        if (value < 0) {
            parsed.negative = true;
        } else {
            parsed.largest = std::max(parsed.largest, static_cast<uint32_t>(value));
        }
        return static_cast<uint32_t>(value);
    }

    // The separator after a csv value: true for a comma, false at the line's end.
    bool Comma() {
        if (m_at < m_end && *m_at == ',') {
            ++m_at;
            return true;
        }
        // Anything but a comma must end the line: in "1,2x" the 2 is read, then 'x' fails in
        // EndLine.
        EndLine();
        return false;
    }

    // The line end after a value, or the end of the file.
    void EndLine() {
        // At the end of the file there is no next line, so the line number stays.
        if (m_at == m_end) {
            return;
        }
        if (*m_at == '\r' && m_at + 1 < m_end && m_at[1] == '\n') {
            m_at += 2;
        } else if (*m_at == '\n') {
            ++m_at;
        } else if (*m_at == '\r' && m_at + 1 == m_end) {
            ++m_at;
            return;
        } else {
            Fail("not a number");
        }
        NextLine();
    }

    // The rest of the line as text, its end consumed.
    std::string RestOfLine() {
        const char* lineEnd = LineEnd();
        std::string text(m_at, lineEnd);
        // One trailing carriage return is dropped so CRLF files give the same text.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        m_at = lineEnd;
        if (m_at < m_end) {
            ++m_at;
            NextLine();
        }
        return text;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        const void* found =
            std::memchr(m_lineStart, '\n', static_cast<size_t>(m_end - m_lineStart));
        const char* lineEnd = found == nullptr ? m_end : static_cast<const char*>(found);
        // The text starts at the line's start, not at the cursor, so a fault in a later csv column
        // still shows the row from its beginning.
        std::string shown(m_lineStart, std::min(lineEnd, m_lineStart + kShownChars));
        if (!shown.empty() && shown.back() == '\r') {
            shown.pop_back();
        }
        throw CaptureFileError(m_path + ": line " + std::to_string(m_line) + ": " + what + ": \"" +
                               shown + "\"");
    }

private:
    void NextLine() {
        ++m_line;
        m_lineStart = m_at;
    }

    const char* LineEnd() const {
        const void* found = std::memchr(m_at, '\n', static_cast<size_t>(m_end - m_at));
        return found == nullptr ? m_end : static_cast<const char*>(found);
    }

    // Only a reference is kept, so the string it refers to must outlive the cursor.
    const std::string& m_path;
    const char* m_at;
    const char* m_end;
    const char* m_lineStart;
    // One-based; NextLine raises it once for each line ending consumed.
    uint64_t m_line = 1;
};

}  // namespace

ParsedText ParseTextFile(const std::string& path) {
    const MappedFile file(path, true);
    TextCursor cursor(file);
    ParsedText parsed;
    // One column and no names: the plain text form has a single channel.
    parsed.columns.resize(1);
    std::vector<uint32_t>& codes = parsed.columns[0];
    codes.reserve(cursor.CountLines());
    while (!cursor.AtEnd()) {
        if (cursor.SkipEmptyLine()) {
            continue;
        }
        // Tried before Value, since a date line's leading digits would otherwise parse as a value
        // and then fail at the '/'.
        if (cursor.SkipDateLine()) {
            continue;
        }
        codes.push_back(cursor.Value(parsed));
        // Each line holds one value only: "5 6" fails at the space.
        cursor.EndLine();
    }
    // A file of only empty and date lines yields no codes and is an error.
    if (codes.empty()) {
        throw CaptureFileError(path + ": no values");
    }
    return parsed;
}

ParsedText ParseCsvFile(const std::string& path) {
    const MappedFile file(path, true);
    TextCursor cursor(file);
    ParsedText parsed;
    if (cursor.AtEnd()) {
        throw CaptureFileError(path + ": empty, no header line");
    }
    const std::string header = cursor.RestOfLine();
    // Splits at every comma: "a,b,c" gives three names, "a,,b" three with an empty middle one, and
    // an empty header one empty name, so there is always at least one column.
    for (size_t from = 0;;) {
        const size_t comma = header.find(',', from);
        // On the last name comma is npos, and npos - from makes substr take the rest of the
        // header.
        parsed.names.push_back(header.substr(from, comma - from));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    const size_t columns = parsed.names.size();
    parsed.columns.resize(columns);
    // Counted after the header is consumed, so only the remaining lines; each column reserves that
    // many.
    const size_t rows = cursor.CountLines();
    for (std::vector<uint32_t>& column : parsed.columns) {
        column.reserve(rows);
    }
    while (!cursor.AtEnd()) {
        // Csv rows skip empty lines but not date lines.
        if (cursor.SkipEmptyLine()) {
            continue;
        }
        // Taken before the row is read, because the last Comma moves the cursor onto the next
        // line.
        const uint64_t line = cursor.Line();
        size_t column = 0;
        for (bool more = true; more; ++column) {
            // Checked before each read: with two names, "1,2,3" reads 1 and 2, then fails on the
            // third value.
            if (column == columns) {
                cursor.Fail("more columns than the header's " + std::to_string(columns));
            }
            parsed.columns[column].push_back(cursor.Value(parsed));
            more = cursor.Comma();
        }
        // Too few values: with two names, "1" leaves column at 1. Thrown directly with the saved
        // line rather than through Fail, as the cursor is already past the row.
        if (column != columns) {
            throw CaptureFileError(path + ": line " + std::to_string(line) + ": " +
                                   std::to_string(column) + " columns, the header names " +
                                   std::to_string(columns));
        }
    }
    // Every column gets one value per row, so the first column's size is the row count.
    if (parsed.columns[0].empty()) {
        throw CaptureFileError(path + ": no rows after the header");
    }
    return parsed;
}

}  // namespace ryn::analysis
