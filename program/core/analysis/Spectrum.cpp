// SPDX-License-Identifier: GPL-3.0-or-later
#include "Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace ryn::analysis {

namespace {

constexpr size_t kMinFftSize = 16;
constexpr size_t kMaxAutoFftSize = size_t{1} << 24;

// FFTW's planner is not thread-safe; the transforms themselves are.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}

struct FftwFree {
    void operator()(void* memory) const { fftw_free(memory); }
};

class RealTransform {
public:
    explicit RealTransform(size_t size)
        : m_size(size), m_in(fftw_alloc_real(size)), m_out(fftw_alloc_complex(size / 2 + 1)) {
        if (!m_in || !m_out) {
            throw std::bad_alloc();
        }
        const std::lock_guard lock(PlannerLock());
        // ESTIMATE: measuring plans would cost more than the one to a few transforms a capture
        // needs.
        m_plan =
            fftw_plan_dft_r2c_1d(static_cast<int>(size), m_in.get(), m_out.get(), FFTW_ESTIMATE);
        if (m_plan == nullptr) {
            throw std::runtime_error("no FFT plan for " + std::to_string(size) + " points");
        }
    }
    ~RealTransform() {
        const std::lock_guard lock(PlannerLock());
        fftw_destroy_plan(m_plan);
    }
    RealTransform(const RealTransform&) = delete;
    RealTransform& operator=(const RealTransform&) = delete;

    size_t Size() const { return m_size; }
    double* In() { return m_in.get(); }
    const fftw_complex* Out() const { return m_out.get(); }
    void Run() { fftw_execute(m_plan); }

private:
    size_t m_size;
    std::unique_ptr<double, FftwFree> m_in;
    std::unique_ptr<fftw_complex, FftwFree> m_out;
    fftw_plan m_plan = nullptr;
};

// The window of the last size and kind asked: a view takes spectrum after spectrum of one size,
// and a million-point window costs as much as a transform.
std::shared_ptr<const std::vector<double>> CachedWindow(WindowKind kind, size_t size) {
    static std::mutex lock;
    static std::shared_ptr<const std::vector<double>> window;
    static WindowKind windowKind = WindowKind::kRectangular;
    const std::lock_guard guard(lock);
    if (!window || window->size() != size || windowKind != kind) {
        window = std::make_shared<const std::vector<double>>(MakeWindow(kind, size));
        windowKind = kind;
    }
    return window;
}

size_t ChooseSize(size_t samples, const SpectrumOptions& options) {
    if (options.fftSize != 0) {
        return options.fftSize;
    }
    const size_t perSegment = samples / std::max<size_t>(options.averages, 1);
    return perSegment == 0 ? 0 : std::min(std::bit_floor(perSegment), kMaxAutoFftSize);
}

}  // namespace

double Spectrum::BinDbfs(size_t bin) const {
    // A tone's peak bin holds power * 1 / noiseBandwidth of its lobe; 2 * power * ENBW gives back
    // its amplitude squared, 1 for full scale.
    const double level = 2 * power[bin] * gains.noiseBandwidth;
    return 10 * std::log10(std::max(level, 1e-30));
}

std::vector<double> Spectrum::Dbfs() const {
    std::vector<double> dbfs(power.size());
    for (size_t bin = 0; bin < power.size(); ++bin) {
        dbfs[bin] = BinDbfs(bin);
    }
    return dbfs;
}

Spectrum ComputeSpectrum(std::span<const double> values, const SpectrumOptions& options,
                         std::optional<double> sampleRateHz) {
    const size_t size = ChooseSize(values.size(), options);
    if (size < kMinFftSize || size > values.size()) {
        throw std::invalid_argument("an FFT of " + std::to_string(size) +
                                    " points needs at least " +
                                    std::to_string(std::max(size, kMinFftSize)) +
                                    " samples; the channel holds " + std::to_string(values.size()));
    }
    const size_t fit = values.size() / size;
    const size_t averages = options.averages == 0 ? fit : std::min(options.averages, fit);

    Spectrum spectrum;
    spectrum.fftSize = size;
    spectrum.averages = averages;
    spectrum.window = options.window;
    const std::shared_ptr<const std::vector<double>> shared = CachedWindow(options.window, size);
    const std::vector<double>& window = *shared;
    spectrum.gains = Gains(window);
    if (sampleRateHz) {
        spectrum.binHz = *sampleRateHz / static_cast<double>(size);
    }
    spectrum.power.assign(size / 2 + 1, 0.0);

    double windowSquares = 0;
    for (const double w : window) {
        windowSquares += w * w;
    }
    // Parseval: the bins' |X|^2 sum to N * sum(x^2 w^2); dividing by N * sum(w^2) gives the mean
    // square of the signal, and the one-sided spectrum counts every bin but DC and Nyquist twice.
    const double scale =
        1.0 / (static_cast<double>(size) * windowSquares * static_cast<double>(averages));

    // The transform's buffers and plan are kept per thread for the next spectrum of the same
    // size: fresh buffers of a million points cost more in page faults than the transform itself.
    thread_local std::unique_ptr<RealTransform> kept;
    if (!kept || kept->Size() != size) {
        kept.reset();
        kept = std::make_unique<RealTransform>(size);
    }
    RealTransform& transform = *kept;
    for (size_t segment = 0; segment < averages; ++segment) {
        const double* from = values.data() + segment * size;
        double* in = transform.In();
        for (size_t i = 0; i < size; ++i) {
            in[i] = from[i] * window[i];
        }
        transform.Run();
        const fftw_complex* out = transform.Out();
        for (size_t bin = 0; bin <= size / 2; ++bin) {
            const double magnitude = out[bin][0] * out[bin][0] + out[bin][1] * out[bin][1];
            const double sides = bin == 0 || 2 * bin == size ? 1.0 : 2.0;
            spectrum.power[bin] += sides * magnitude * scale;
        }
    }
    return spectrum;
}

}  // namespace ryn::analysis
