// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredCapture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "MappedFile.h"
#include "SigmfMeta.h"
#include "TextCapture.h"

namespace ryn::analysis {

namespace fs = std::filesystem;

// The store behind a StoredCapture, either parsed codes in memory or a mapped file.
// StoredCapture::ReadCodes checks channel and range before calling down, so an implementation is
// only ever asked for samples inside the capture.
class StoredCapture::Storage {
public:
    // Virtual because each StoredCapture owns its store through a std::unique_ptr<Storage> and
    // destroys it through the base.
    virtual ~Storage() = default;
    virtual void ReadCodes(uint32_t channel, uint64_t from, std::span<uint32_t> out) const = 0;
};

namespace {

// Floor for a guessed width, so a text capture of small codes still reads as 8-bit samples:
// largest code 100 needs 7 bits but is taken as 8.
constexpr uint32_t kMinGuessedBits = 8;

// The low `bits` ones, e.g. 12 bits gives 0xFFF. The 32-bit case is taken apart because shifting a
// 32-bit value by 32 is undefined.
uint32_t Mask(uint32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Holds one vector of codes per channel and masks each code to the sample width as it is copied
// out, so codes wider than the width never reach the caller.
class MemoryStorage final : public StoredCapture::Storage {
public:
    MemoryStorage(std::vector<std::vector<uint32_t>> channels, uint32_t bits)
        : m_channels(std::move(channels)), m_mask(Mask(bits)) {}
    void ReadCodes(uint32_t channel, uint64_t from, std::span<uint32_t> out) const override {
        const std::vector<uint32_t>& codes = m_channels[channel];
        // No check of `from` or the channel here: the caller has already checked them against the
        // capture's channels and samples.
        const auto* at = codes.data() + from;
        std::transform(at, at + out.size(), out.begin(),
                       [mask = m_mask](uint32_t code) { return code & mask; });
    }

private:
    std::vector<std::vector<uint32_t>> m_channels;
    uint32_t m_mask;
};

// Little-endian elements of every channel interleaved, from `offset` of a mapped file.
class MappedStorage final : public StoredCapture::Storage {
public:
    // The mask and element size are fixed at opening. `elementBytes` is 1, 2 or 4, and `channels`
    // is at least 1, so the stride is never zero.
    MappedStorage(std::unique_ptr<MappedFile> file, uint32_t elementBytes, uint32_t channels,
                  uint32_t bits)
        : m_file(std::move(file)),
          m_elementBytes(elementBytes),
          m_channels(channels),
          m_mask(Mask(bits)) {}
    void ReadCodes(uint32_t channel, uint64_t from, std::span<uint32_t> out) const override {
        // One sample of every channel is one stride. With 2-byte elements and 2 channels the
        // stride is 4, and sample i of channel 1 starts at byte i * 4 + 2.
        const size_t stride = size_t{m_elementBytes} * m_channels;
        const uint8_t* at = m_file->Data() + from * stride + size_t{channel} * m_elementBytes;
        for (uint32_t& code : out) {
            uint32_t value = 0;
            // Builds the value from the lowest byte up: bytes 0x34, 0x12 give 0x1234 whatever the
            // host's byte order.
            for (uint32_t b = 0; b < m_elementBytes; ++b) {
                value |= uint32_t{at[b]} << (8 * b);
            }
            // Masking drops any high bits beyond the sample width, e.g. a 12-bit code stored in 2
            // bytes.
            code = value & m_mask;
            at += stride;
        }
    }

private:
    std::unique_ptr<MappedFile> m_file;
    uint32_t m_elementBytes;
    uint32_t m_channels;
    uint32_t m_mask;
};

// A suffix test on the whole name, used to pick a reader by file extension.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// 0 gives "A", 1 gives "B": the default name of a channel when no letters are known.
std::string ChannelLetter(size_t index) {
    return std::string(1, static_cast<char>('A' + index));
}

// Every failure to open or parse becomes a CaptureFileError that starts with the file's path, so a
// caller can report it as it stands.
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw CaptureFileError(path + ": " + std::strerror(errno));
    }
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's byte position is all it gives; it says where to look.
        throw CaptureFileError(path + ": not valid JSON: " + e.what());
    }
}

// A member the metadata must have, of the type asked.
template <typename T>
T Member(const nlohmann::json& meta, const char* key, const std::string& path) {
    // A missing key and a value of the wrong type give two different messages, both naming the
    // file and the key.
    if (!meta.contains(key)) {
        throw CaptureFileError(path + ": no \"" + std::string(key) + "\"");
    }
    try {
        // A value of the wrong type, or a number that does not fit T, throws a json exception,
        // which the catch below turns into a CaptureFileError.
        return meta.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw CaptureFileError(path + ": \"" + std::string(key) + "\" is not what it should be");
    }
}

// A file the metadata names, as written at capture time (relative to where ryn ran) or, when
// that is not there, beside the metadata.
std::string Resolve(const std::string& named, const std::string& metadataPath) {
    // Only the filename of the named path is kept, so a capture moved together with its metadata
    // is still found beside it.
    const fs::path beside = fs::path(metadataPath).parent_path() / fs::path(named).filename();
    // The path as written wins whenever it exists. When neither exists it is returned unchanged,
    // so the later open error names the path the metadata gave.
    if (!fs::exists(named) && fs::exists(beside)) {
        return beside.string();
    }
    return named;
}

uint32_t CheckedBits(uint32_t bits, const std::string& path) {
    // Widths of 1 to 32 are accepted. This keeps Mask defined and lets the raw and SigMF readers
    // pick a 1-, 2- or 4-byte element.
    if (bits < 1 || bits > 32) {
        throw CaptureFileError(path + ": samples of " + std::to_string(bits) +
                               " bits; 1 to 32 are read");
    }
    return bits;
}

// What a text file's values need: their largest value's width, or 32 bits signed when a value is
// negative (the library prints 32-bit samples with their sign).
uint32_t GuessedBits(const ParsedText& parsed) {
    // A negative value means the text was written signed, so the full 32-bit width is taken.
    if (parsed.negative) {
        return 32;
    }
    // Largest value 1000 gives bit_width 10, so 10 bits. Largest 0 or 100 gives 8, the floor.
    return std::max<uint32_t>(kMinGuessedBits,
                              static_cast<uint32_t>(std::bit_width(parsed.largest)));
}

// What a capture's FILE.json says that the reader needs.
struct Metadata {
    std::string path;
    std::string format;
    std::vector<std::string> files;
    std::string model;
    // The channel letters, one per channel, e.g. "AB". For raw data their count is also the number
    // of interleaved channels.
    std::string channels;
    // Empty when the metadata has no width; the reader then falls back to an option or to a guess.
    std::optional<uint32_t> bits;
    std::optional<SampleCoding> coding;
    std::optional<double> sampleRateHz;
};

// Only "format" and "files" are required. Model and channels default to empty strings, and a null
// "sample_rate_hz" counts as absent.
Metadata ReadMetadata(const std::string& path) {
    const nlohmann::json meta = ReadJson(path);
    if (!meta.is_object()) {
        throw CaptureFileError(path + ": not a capture's metadata");
    }
    Metadata m;
    m.path = path;
    m.format = Member<std::string>(meta, "format", path);
    for (const std::string& file : Member<std::vector<std::string>>(meta, "files", path)) {
        // Each listed file is resolved now, so the readers below open paths that exist when the
        // capture was moved with its metadata.
        m.files.push_back(Resolve(file, path));
    }
    m.model = meta.value("model", std::string());
    m.channels = meta.value("channels", std::string());
    if (meta.contains("bits_per_sample")) {
        m.bits = CheckedBits(Member<uint32_t>(meta, "bits_per_sample", path), path);
    }
    if (meta.contains("coding")) {
        // A coding that is present but unknown is an error rather than a silent default.
        m.coding = ParseCoding(Member<std::string>(meta, "coding", path));
        if (!m.coding) {
            throw CaptureFileError(path + ": unknown \"coding\"");
        }
    }
    if (meta.contains("sample_rate_hz") && !meta["sample_rate_hz"].is_null()) {
        m.sampleRateHz = Member<double>(meta, "sample_rate_hz", path);
    }
    // Checked last, so a bad member above is reported before an empty list.
    if (m.files.empty()) {
        throw CaptureFileError(path + ": \"files\" is empty");
    }
    return m;
}

// The metadata a ryn capture wrote for a data file: FILE.json beside it, or, for a channel's text
// file "capA.txt", the capture's "cap.txt.json"; taken only when it lists the file.
std::optional<Metadata> FindMetadata(const std::string& dataPath) {
    // For "capA.txt" the candidates are "capA.txt.json" and then "cap.txt.json". The letter is the
    // character before the first dot, or the last character when there is no dot.
    std::vector<std::string> candidates{dataPath + ".json"};
    const fs::path path(dataPath);
    const std::string name = path.filename().string();
    const size_t dot = name.find('.');
    const size_t letter = (dot == std::string::npos ? name.size() : dot);
    // Only A and B are taken as channel letters. A name such as "cap.txt" adds no second
    // candidate.
    if (letter > 0 && (name[letter - 1] == 'A' || name[letter - 1] == 'B')) {
        std::string output = name;
        output.erase(letter - 1, 1);
        candidates.push_back((path.parent_path() / output).string() + ".json");
    }
    for (const std::string& candidate : candidates) {
        if (!fs::exists(candidate)) {
            continue;
        }
        Metadata meta = ReadMetadata(candidate);
        // Metadata that does not list this file by name is passed over, so an unrelated JSON
        // beside the data is never applied to it.
        const bool lists = std::any_of(
            meta.files.begin(), meta.files.end(),
            [&](const std::string& f) { return fs::path(f).filename() == path.filename(); });
        if (lists) {
            return meta;
        }
    }
    return std::nullopt;
}

// Metadata is applied first, then options, so a given option overrides the file. Values that
// neither sets keep what the reader put in `info` before the call.
void ApplyOptions(CaptureInfo& info, const OpenOptions& options,
                  const std::optional<Metadata>& meta) {
    if (meta) {
        info.metadataFile = meta->path;
        info.model = meta->model;
        if (meta->coding) {
            info.coding = *meta->coding;
        }
        if (meta->sampleRateHz) {
            info.sampleRateHz = meta->sampleRateHz;
        }
    }
    if (options.coding) {
        info.coding = *options.coding;
    }
    if (options.sampleRateHz) {
        info.sampleRateHz = options.sampleRateHz;
    }
}

// The letters are used only when there is exactly one per channel; otherwise the names fall back
// to "A", "B" and so on.
std::vector<std::string> ChannelNames(const std::string& letters, uint32_t channels) {
    std::vector<std::string> names;
    for (uint32_t c = 0; c < channels; ++c) {
        names.push_back(letters.size() == channels ? std::string(1, letters[c]) : ChannelLetter(c));
    }
    return names;
}

}  // namespace

// The kSigmf case breaks out to the final return, which also covers any value outside the four
// kinds.
const char* KindName(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::kText:
            return "text";
        case CaptureKind::kCsv:
            return "csv";
        case CaptureKind::kRaw:
            return "raw";
        case CaptureKind::kSigmf:
            break;
    }
    return "sigmf";
}

StoredCapture::StoredCapture(CaptureInfo info, std::unique_ptr<Storage> storage)
    : m_info(std::move(info)), m_storage(std::move(storage)) {}
StoredCapture::StoredCapture(StoredCapture&&) noexcept = default;
StoredCapture& StoredCapture::operator=(StoredCapture&&) noexcept = default;
StoredCapture::~StoredCapture() = default;

void StoredCapture::ReadCodes(uint32_t channel, uint64_t from, std::span<uint32_t> out) const {
    // `from` is tested first so that `Samples() - from` cannot wrap. With 100 samples, from 90
    // allows a span of up to 10, and 11 throws.
    if (channel >= Channels() || from > Samples() || out.size() > Samples() - from) {
        throw std::out_of_range("samples beyond the capture");
    }
    m_storage->ReadCodes(channel, from, out);
}

// Converts after reading, so the range check and the mask are those of ReadCodes.
void StoredCapture::ReadValues(uint32_t channel, uint64_t from, std::span<int32_t> out) const {
    // The codes land in the values' own memory and are converted in place.
    const std::span codes(reinterpret_cast<uint32_t*>(out.data()), out.size());
    // Reads into the same memory as `out`; each element is read before it is overwritten at the
    // same index.
    ReadCodes(channel, from, codes);
    const uint32_t bits = m_info.sampleBits;
    const SampleCoding coding = m_info.coding;
    for (size_t i = 0; i < out.size(); ++i) {
        // The width and coding come from the capture's info, so the same code can give different
        // values under different options.
        out[i] = SignedValue(codes[i], bits, coding);
    }
}

// Reads the whole channel in one call; an out-of-range channel throws from ReadCodes.
std::vector<int32_t> StoredCapture::Values(uint32_t channel) const {
    std::vector<int32_t> values(static_cast<size_t>(Samples()));
    ReadValues(channel, 0, values);
    return values;
}

StoredCapture StoredCapture::FromCodes(CaptureInfo info,
                                       std::vector<std::vector<uint32_t>> channels) {
    if (channels.empty()) {
        throw std::invalid_argument("a capture of no channels");
    }
    // The sample count comes from the first channel, and every other channel must match it.
    info.samples = channels[0].size();
    for (const auto& channel : channels) {
        if (channel.size() != info.samples) {
            throw std::invalid_argument("channels of different lengths");
        }
    }
    // Names supplied by the caller are kept only when there is one per channel.
    if (info.channelNames.size() != channels.size()) {
        info.channelNames = ChannelNames("", static_cast<uint32_t>(channels.size()));
    }
    // One count per channel, as for a text capture of one file per channel.
    info.fileValues.assign(channels.size(), info.samples);
    const uint32_t bits = info.sampleBits;
    return StoredCapture(std::move(info),
                         std::make_unique<MemoryStorage>(std::move(channels), bits));
}

class CaptureOpener {
public:
    // Order of the tests: two paths are always text; then a SigMF suffix; then a metadata file;
    // then metadata found beside the data unless its format is text; then csv by extension;
    // anything else is read as text, with its metadata if one was found.
    static StoredCapture Open(const std::vector<std::string>& paths, const OpenOptions& options) {
        if (paths.empty() || paths.size() > 2) {
            throw CaptureFileError("a capture is one file, or two text files (channels A and B)");
        }
        const std::string& first = paths[0];
        if (paths.size() == 2) {
            return OpenText(paths, options, std::nullopt);
        }
        if (EndsWith(first, kSigmfMetaSuffix) || EndsWith(first, kSigmfDataSuffix)) {
            return OpenSigmf(first, options);
        }
        if (EndsWith(first, ".json")) {
            return OpenWithMetadata(ReadMetadata(first), options);
        }
        std::optional<Metadata> meta = FindMetadata(first);
        // A text capture's metadata is passed on to OpenText so that its bits, coding, rate and
        // letters still apply.
        if (meta && meta->format != "text") {
            return OpenWithMetadata(*meta, options);
        }
        if (EndsWith(first, ".csv")) {
            return OpenCsv(first, options, meta);
        }
        return OpenText(paths, options, meta);
    }

private:
    // Dispatches on the metadata's "format". Only raw data is opened here; the other formats go to
    // their own readers with the metadata's first file.
    static StoredCapture OpenWithMetadata(const Metadata& meta, const OpenOptions& options) {
        if (meta.format == "text") {
            return OpenText(meta.files, options, meta);
        }
        if (meta.format == "csv") {
            return OpenCsv(meta.files[0], options, meta);
        }
        if (meta.format == "sigmf") {
            return OpenSigmf(meta.files[0], options);
        }
        if (meta.format != "raw") {
            throw CaptureFileError(meta.path + ": unknown \"format\" \"" + meta.format + "\"");
        }
        CaptureInfo info;
        info.kind = CaptureKind::kRaw;
        ApplyOptions(info, options, meta);
        // Raw bytes cannot show their width, so it must come from the metadata or an option.
        if (!meta.bits && !options.sampleBits) {
            throw CaptureFileError(meta.path + ": no \"bits_per_sample\"");
        }
        // The option wins over the metadata. The 0 fallback cannot be reached after the check
        // above, and CheckedBits would reject it anyway.
        info.sampleBits =
            CheckedBits(options.sampleBits.value_or(meta.bits.value_or(0)), meta.path);
        // Widths of 1 to 8 bits use 1 byte, 9 to 16 use 2, and 17 to 32 use 4: 12 bits gives 2
        // bytes, 24 gives 4.
        const uint32_t elementBytes = info.sampleBits <= 8 ? 1 : info.sampleBits <= 16 ? 2 : 4;
        // The number of channel letters sets the interleave, e.g. "AB" gives 2. Empty letters mean
        // one channel.
        const auto channels = static_cast<uint32_t>(std::max<size_t>(meta.channels.size(), 1));
        info.channelNames = ChannelNames(meta.channels, channels);
        return OpenMapped(std::move(info), meta.files[0], elementBytes, channels);
    }

    // At most two files are accepted, each read as one channel from its first column.
    static StoredCapture OpenText(const std::vector<std::string>& files, const OpenOptions& options,
                                  const std::optional<Metadata>& meta) {
        if (files.size() > 2) {
            throw CaptureFileError("a text capture is one or two files");
        }
        CaptureInfo info;
        info.kind = CaptureKind::kText;
        info.dataFiles = files;
        std::vector<std::vector<uint32_t>> channels;
        bool negative = false;
        uint32_t guessed = 0;
        // The channels' files are parsed side by side: each is a pass over its own bytes.
        std::vector<std::future<ParsedText>> parsing;
        // Every file after the first is parsed on its own thread while this thread parses the
        // first.
        for (size_t i = 1; i < files.size(); ++i) {
            parsing.push_back(std::async(std::launch::async, ParseTextFile, files[i]));
        }
        std::vector<ParsedText> texts;
        texts.push_back(ParseTextFile(files[0]));
        for (std::future<ParsedText>& parsed : parsing) {
            // get() waits for each parse in order and rethrows a parse error from that thread.
            texts.push_back(parsed.get());
        }
        for (size_t i = 0; i < files.size(); ++i) {
            ParsedText& parsed = texts[i];
            negative = negative || parsed.negative;
            // The widest guess across all files is taken, so both channels share one sample width.
            guessed = std::max(guessed, GuessedBits(parsed));
            info.fileValues.push_back(parsed.columns[0].size());
            channels.push_back(std::move(parsed.columns[0]));
        }
        if (channels.size() == 2 && channels[0].size() != channels[1].size()) {
            throw CaptureFileError(files[0] + " and " + files[1] + " hold " +
                                   std::to_string(channels[0].size()) + " and " +
                                   std::to_string(channels[1].size()) +
                                   " values: not the two channels of one capture");
        }
        if (negative) {
            // Set before ApplyOptions, so a coding from the metadata or an option still overrides
            // what the values suggest.
            info.coding = SampleCoding::kTwosComplement;
        }
        ApplyOptions(info, options, meta);
        // The width comes first from an option, then from the metadata, then from the guess. Only
        // the result is checked.
        info.sampleBits = options.sampleBits.value_or(meta && meta->bits ? *meta->bits : guessed);
        CheckedBits(info.sampleBits, files[0]);
        std::string letters =
            meta && meta->channels.size() == channels.size() ? meta->channels : "";
        // One channel's file of a capture of several: its letter is its place in the list.
        if (meta && files.size() == 1 && meta->files.size() == meta->channels.size()) {
            for (size_t i = 0; i < meta->files.size(); ++i) {
                if (fs::path(meta->files[i]).filename() == fs::path(files[0]).filename()) {
                    letters = meta->channels.substr(i, 1);
                }
            }
        }
        info.channelNames = ChannelNames(letters, static_cast<uint32_t>(channels.size()));
        info.samples = channels[0].size();
        const uint32_t bits = info.sampleBits;
        return StoredCapture(std::move(info),
                             std::make_unique<MemoryStorage>(std::move(channels), bits));
    }

    static StoredCapture OpenCsv(const std::string& file, const OpenOptions& options,
                                 const std::optional<Metadata>& meta) {
        // A single csv file holds every channel as a column, and the header gives the channel
        // names.
        ParsedText parsed = ParseCsvFile(file);
        CaptureInfo info;
        info.kind = CaptureKind::kCsv;
        info.dataFiles = {file};
        if (parsed.negative) {
            info.coding = SampleCoding::kTwosComplement;
        }
        ApplyOptions(info, options, meta);
        info.sampleBits = CheckedBits(
            options.sampleBits.value_or(meta && meta->bits ? *meta->bits : GuessedBits(parsed)),
            file);
        info.channelNames = parsed.names;
        info.samples = parsed.columns[0].size();
        // A single count for the one file: 1000 rows of 2 columns gives 2000.
        info.fileValues = {info.samples * parsed.columns.size()};
        const uint32_t bits = info.sampleBits;
        return StoredCapture(std::move(info),
                             std::make_unique<MemoryStorage>(std::move(parsed.columns), bits));
    }

    // The last extension is cut off: "rec.sigmf-data" gives base "rec", so either file of the pair
    // opens the same recording.
    static StoredCapture OpenSigmf(const std::string& either, const OpenOptions& options) {
        const std::string base = either.substr(0, either.rfind('.'));
        const std::string metaPath = base + kSigmfMetaSuffix;
        const std::string dataPath = base + kSigmfDataSuffix;
        const nlohmann::json meta = ReadJson(metaPath);
        if (!meta.is_object() || !meta.contains("global") || !meta["global"].is_object()) {
            throw CaptureFileError(metaPath + ": no \"global\" object");
        }
        const nlohmann::json& global = meta["global"];
        const std::string datatype = Member<std::string>(global, "core:datatype", metaPath);
        const std::optional<SigmfType> type = ParseSigmfDatatype(datatype);
        if (!type) {
            // Only the datatypes ParseSigmfDatatype accepts, real integers, are read; anything
            // else stops here with the datatype named.
            throw CaptureFileError(metaPath + ": \"core:datatype\" \"" + datatype +
                                   "\": only real integer samples are read");
        }
        CaptureInfo info;
        info.kind = CaptureKind::kSigmf;
        info.metadataFile = metaPath;
        info.coding = type->coding;
        info.model = global.value("ryn:model", std::string());
        if (global.contains("core:sample_rate")) {
            info.sampleRateHz = Member<double>(global, "core:sample_rate", metaPath);
        }
        const uint32_t channels = global.contains("core:num_channels")
                                      ? Member<uint32_t>(global, "core:num_channels", metaPath)
                                      : 1;
        // Zero channels is rejected, since it would make the sample stride zero in OpenMapped.
        if (channels == 0) {
            throw CaptureFileError(metaPath + ": \"core:num_channels\" is 0");
        }
        // Without "ryn:sample_bits" the full element width is assumed, e.g. 16 bits for 2-byte
        // elements.
        const uint32_t bits = global.contains("ryn:sample_bits")
                                  ? Member<uint32_t>(global, "ryn:sample_bits", metaPath)
                                  : type->elementBytes * 8;
        // No Metadata is passed because the SigMF global object has already set coding, rate and
        // model above; only the options override them here.
        ApplyOptions(info, options, std::nullopt);
        info.sampleBits = CheckedBits(options.sampleBits.value_or(bits), metaPath);
        info.channelNames = ChannelNames(global.value("ryn:channels", std::string()), channels);
        return OpenMapped(std::move(info), dataPath, type->elementBytes, channels);
    }

    static StoredCapture OpenMapped(CaptureInfo info, const std::string& dataFile,
                                    uint32_t elementBytes, uint32_t channels) {
        auto file = std::make_unique<MappedFile>(dataFile);
        const uint64_t unit = uint64_t{elementBytes} * channels;
        // The file must hold whole samples of every channel: 1000 bytes of 2-byte elements in 2
        // channels is 250 samples, while 1001 bytes throws.
        if (file->Size() % unit != 0) {
            throw CaptureFileError(dataFile + ": " + std::to_string(file->Size()) +
                                   " bytes, not whole samples of " + std::to_string(channels) +
                                   " channel(s) of " + std::to_string(elementBytes) + " bytes");
        }
        info.dataFiles = {dataFile};
        info.samples = file->Size() / unit;
        // The count is of all values in the file, e.g. 250 samples times 2 channels gives 500.
        info.fileValues = {info.samples * channels};
        const uint32_t bits = info.sampleBits;
        return StoredCapture(std::move(info), std::make_unique<MappedStorage>(
                                                  std::move(file), elementBytes, channels, bits));
    }
};

// The public entry point forwards to CaptureOpener, which as a friend may call the private
// constructor.
StoredCapture StoredCapture::Open(const std::vector<std::string>& paths,
                                  const OpenOptions& options) {
    return CaptureOpener::Open(paths, options);
}

}  // namespace ryn::analysis
