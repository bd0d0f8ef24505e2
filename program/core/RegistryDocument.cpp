// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistryDocument.h"

#include <strings.h>

#include <cstdio>

namespace zentrim {

namespace {

// The first line that is neither blank nor a ';' comment must be exactly this text, and Serialize
// writes it first.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
// Parse strips this root from every key line and Serialize puts it back, so the document keeps its
// paths without it.
constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

// Key and value names match regardless of case over equal lengths: "Tab" matches "TAB", but "Tab"
// does not match "Tabs".
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Only blanks, tabs and carriage returns are cut, so each line of a CRLF file also loses its '\r'.
std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) {
        ++begin;
    }
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Every caller treats -1 as a failed parse.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A quoted text starting at text[*pos] == '"'; '\' escapes the next character.
bool ParseQuoted(const std::string& text, size_t* pos, std::string* out) {
    // On success *pos points just past the closing quote: the text "a\"b"=x gives out a"b and pos
    // 6. A backslash at the very end is kept as a plain character, and text with no closing quote
    // gives false.
    out->clear();
    for (size_t i = *pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out->push_back(text[++i]);
        } else if (text[i] == '"') {
            *pos = i + 1;
            return true;
        } else {
            out->push_back(text[i]);
        }
    }
    return false;
}

// "41,42, 43": pairs of hex digits separated by commas, blanks around them; no comma at either
// end. Each character is looked at once.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes) {
    // For example, "41, 42" gives {0x41, 0x42}, while "41,,42", "4" and "41," fail. Empty or
    // all-blank text gives no bytes and succeeds.
    bytes->clear();
    const auto skipBlanks = [&](size_t i) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        return i;
    };
    size_t i = skipBlanks(0);
    if (i == text.size()) {
        return true;  // no bytes at all
    }
    for (;;) {
        if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0) {
            return false;
        }
        bytes->push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        i = skipBlanks(i + 2);
        if (i == text.size()) {
            return true;
        }
        if (text[i] != ',') {
            return false;
        }
        i = skipBlanks(i + 1);
    }
}

bool ParseData(const std::string& text, RegValue* value, std::string* why) {
    // The quoted text must be all of the data, so "a" x fails because text follows the closing
    // quote.
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string content;
        if (!ParseQuoted(text, &pos, &content) || !Trimmed(text.substr(pos)).empty()) {
            *why = "a text value must be one quoted text";
            return false;
        }
        value->type = kRegString;
        value->data = StringData(content);
        return true;
    }
    // The digits are read most significant first: "dword:0000001f" gives 31. No digits, or nine or
    // more, fail.
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        if (digits.empty() || digits.size() > 8) {
            *why = "a dword value needs one to eight hex digits";
            return false;
        }
        uint32_t number = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) {
                *why = "a dword value needs one to eight hex digits";
                return false;
            }
            // With at most eight digits the number cannot exceed 32 bits.
            number = number * 16 + static_cast<uint32_t>(d);
        }
        value->type = kRegDword;
        value->data = DwordData(number);
        return true;
    }
    std::string bytes;
    if (text.rfind("hex:", 0) == 0) {
        value->type = kRegBinary;
        bytes = text.substr(4);
    } else if (text.rfind("hex(", 0) == 0) {
        // close == 4 means "hex():" has no digits, and close > 12 means more than eight type
        // digits. For "hex(7):41,00", close is 5, the type is 7 and the bytes start at index 7.
        const size_t close = text.find("):");
        if (close == std::string::npos || close == 4 || close > 12) {
            *why = "hex(n): needs a hex type number";
            return false;
        }
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) {
                *why = "hex(n): needs a hex type number";
                return false;
            }
            type = type * 16 + static_cast<uint32_t>(d);
        }
        // Any type number is kept as it stands, so a value of a type this code does not name still
        // survives a load and save in the hex(n) form.
        value->type = type;
        bytes = text.substr(close + 2);
    } else {
        *why = "unknown kind of value";
        return false;
    }
    if (!ParseHexBytes(bytes, &value->data)) {
        *why = "bytes must be pairs of hex digits separated by commas";
        return false;
    }
    return true;
}

// Only backslash and quote are escaped, which matches ParseQuoted taking the character after any
// backslash as it stands.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A text value is written in its readable form when it reads back to the same bytes.
bool PlainText(const std::vector<uint8_t>& data) {
    // StringData always appends exactly one zero. Data with no final zero, an inner zero or a line
    // break would therefore not read back to the same bytes, and is written in the hex(n) form
    // with its type number instead.
    if (data.empty() || data.back() != 0) {
        return false;
    }
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0 || data[i] == '\n' || data[i] == '\r') {
            return false;
        }
    }
    return true;
}

std::string ValueLine(const RegValue& value) {
    // An empty name is the key's default value, written as '@' just as Parse reads it.
    std::string line = value.name.empty() ? "@" : Quoted(value.name);
    line += '=';
    if (value.type == kRegString && PlainText(value.data)) {
        // The terminating zero is left out here because ParseData's StringData adds it back.
        line += Quoted(std::string(value.data.begin(), value.data.end() - 1));
        return line;
    }
    char buffer[32];
    // DWORD data of any length other than four falls through to the hex form, so it reads back
    // unchanged. The number is assembled low byte first, mirroring DwordData.
    if (value.type == kRegDword && value.data.size() == 4) {
        const uint32_t number =
            static_cast<uint32_t>(value.data[0]) | static_cast<uint32_t>(value.data[1]) << 8 |
            static_cast<uint32_t>(value.data[2]) << 16 | static_cast<uint32_t>(value.data[3]) << 24;
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        return line + buffer;
    }
    if (value.type == kRegBinary) {
        line += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        line += buffer;
    }
    // All bytes go on one line, comma-separated with no blanks, e.g. "hex:01,ff". Parse also
    // accepts such lists split over lines ending in '\'.
    for (size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x", value.data[i]);
        line += buffer;
    }
    return line;
}

}  // namespace

// "ab" becomes {'a', 'b', 0}.
std::vector<uint8_t> StringData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Low byte first: 0x12345678 becomes {0x78, 0x56, 0x34, 0x12}.
std::vector<uint8_t> DwordData(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

bool RegistryDocument::Parse(const std::string& text, RegistryDocument* document,
                             std::string* error) {
    // Lines are parsed into a local document, so *document is left unchanged when any line fails.
    RegistryDocument parsed;
    bool headerSeen = false;
    RegKey* current = nullptr;
    size_t lineNumber = 0;
    size_t pos = 0;
    // lineNumber counts every physical line read so far, so an error in a value that continues
    // over several lines names the last of them.
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = Trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        // Long hex lists go on over several lines, each but the last ending in '\'. Each piece is
        // appended once, so a long value costs no more than its length.
        const bool hexList = line.find("=hex") != std::string::npos;
        while (hexList && !line.empty() && line.back() == '\\' && pos < text.size()) {
            end = text.find('\n', pos);
            if (end == std::string::npos) {
                end = text.size();
            }
            line.pop_back();
            // Blanks before the '\' are dropped and the next line is trimmed, so "41, \" followed
            // by "42" joins as "41,42".
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                line.pop_back();
            }
            line += Trimmed(text.substr(pos, end - pos));
            pos = end + 1;
            ++lineNumber;
        }
        // Blank lines and ';' comment lines are skipped both before and after the header.
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (!headerSeen) {
            if (line != kHeader) {
                return fail(std::string("the file must start with \"") + kHeader + "\"");
            }
            headerSeen = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                return fail("a key line must end in ']'");
            }
            const std::string full = line.substr(1, line.size() - 2);
            const std::string root = std::string(kRoot) + "\\";
            // The root matches regardless of case, and the key line must name something below it:
            // "[HKEY_LOCAL_MACHINE\]" fails because nothing follows the root.
            if (full.size() <= root.size() || !SameName(full.substr(0, root.size()), root)) {
                return fail(std::string("keys must lie below ") + kRoot);
            }
            const std::string path = full.substr(root.size());
            // CreateKey also adds every missing key above this one. A key line repeating an
            // earlier path, in any case, finds the existing key, so the values of both key lines
            // merge into it.
            parsed.CreateKey(path);
            current = parsed.FindKeyMutable(path);
            continue;
        }
        if (current == nullptr) {
            return fail("a value must follow a key line");
        }
        RegValue value;
        size_t at = 0;
        // '@' is the default value, so the value keeps its empty name.
        if (line[0] == '@') {
            at = 1;
        } else if (line[0] == '"') {
            if (!ParseQuoted(line, &at, &value.name)) {
                return fail("unterminated value name");
            }
        } else {
            return fail("a value line must start with a quoted name or '@'");
        }
        // The '=' must follow the name directly: "a" = fails, while blanks after the '=' are
        // trimmed away.
        if (at >= line.size() || line[at] != '=') {
            return fail("'=' expected after the value name");
        }
        std::string why;
        if (!ParseData(Trimmed(line.substr(at + 1)), &value, &why)) {
            return fail(why);
        }
        // A name repeated within one key replaces the earlier value, since SetValue matches names
        // regardless of case.
        parsed.SetValue(current->path, std::move(value));
    }
    // Any other line before a header has already failed, so this catches text made only of
    // comments. Empty or blank-only text parses to an empty document.
    if (!headerSeen && !text.empty() && !Trimmed(text).empty()) {
        return fail("no header line");
    }
    *document = std::move(parsed);
    return true;
}

// Keys are written in the order they were added to m_keys, each after a blank line and each
// followed by its values in their stored order.
std::string RegistryDocument::Serialize() const {
    std::string out = std::string(kHeader) + "\n";
    for (const RegKey& key : m_keys) {
        out += "\n[" + std::string(kRoot) + "\\" + key.path + "]\n";
        for (const RegValue& value : key.values) {
            out += ValueLine(value) + "\n";
        }
    }
    return out;
}

RegKey* RegistryDocument::FindKeyMutable(const std::string& path) {
    for (RegKey& key : m_keys) {
        if (SameName(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

const RegKey* RegistryDocument::FindKey(const std::string& path) const {
    // The const lookup reuses the mutable search, which only reads.
    return const_cast<RegistryDocument*>(this)->FindKeyMutable(path);
}

bool RegistryDocument::CreateKey(const std::string& path) {
    bool created = false;
    size_t next = 0;
    // Each prefix ending before a '\' is checked, then the whole path: "A\B\C" checks "A", "A\B"
    // and "A\B\C" and adds the missing ones, so parents precede their children. An empty path adds
    // nothing and gives false.
    while (next != std::string::npos) {
        next = path.find('\\', next + 1);
        const std::string prefix = path.substr(0, next);
        if (!prefix.empty() && FindKeyMutable(prefix) == nullptr) {
            m_keys.push_back(RegKey{prefix, {}});
            created = true;
        }
    }
    return created;
}

const RegValue* RegistryDocument::FindValue(const std::string& keyPath,
                                            const std::string& name) const {
    const RegKey* key = FindKey(keyPath);
    // A missing key gives null, just as a missing name does.
    if (key == nullptr) {
        return nullptr;
    }
    for (const RegValue& value : key->values) {
        if (SameName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

void RegistryDocument::SetValue(const std::string& keyPath, RegValue value) {
    RegKey* key = FindKeyMutable(keyPath);
    // Setting a value in a key that does not exist does nothing, so the key must be created first.
    if (key == nullptr) {
        return;
    }
    for (RegValue& existing : key->values) {
        if (SameName(existing.name, value.name)) {
            // A matched value keeps its first spelling of the name and its place, and only its
            // type and data change; new names go at the end.
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
    }
    key->values.push_back(std::move(value));
}

}  // namespace zentrim
