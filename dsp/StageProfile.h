#pragma once

#include <array>
#include <cstdint>

#if TARVO_STAGE_PROFILE
 #if defined(__x86_64__) || defined(_M_X64)
  #include <x86intrin.h>
 #else
  #include <chrono>
 #endif
#endif

/** Where the audio path spends its time, for the benchmark's per-stage profile. Only a build
    configured with -DTARVO_STAGE_PROFILE=ON counts (the plug-ins never are); everywhere else
    TARVO_PROFILE_STAGE compiles to nothing. One thread at a time. */
namespace tarvo::stageProfile
{
enum Stage
{
    detector,     // peaks and side-chain filter
    followers,    // logarithms, gain curve, attack and release, gains
    controls,     // smoothed controls and make-up
    character,    // even harmonics, character envelope and saturation
    loudness,     // loudness match
    filters,      // DC blocker and tone filters
    mix,          // crossfade and output mix
    up,           // oversampler, on the way up
    down,         // oversampler, on the way down
    numStages
};

inline constexpr std::array<const char*, numStages> names { "detector", "followers", "controls", "character",
                                                            "loudness", "filters", "mix", "up", "down" };

#if TARVO_STAGE_PROFILE
/** Clock ticks spent in each stage since the last reset. */
inline std::array<std::uint64_t, numStages> ticks {};

inline std::uint64_t now() noexcept
{
 #if defined(__x86_64__) || defined(_M_X64)
    return __rdtsc();
 #else
    return (std::uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
 #endif
}

/** Adds the time from its construction to its destruction to a stage. */
struct Scope
{
    explicit Scope (Stage s) noexcept : stage (s), start (now()) {}
    ~Scope() { ticks[stage] += now() - start; }
    Stage stage;
    std::uint64_t start;
};

 #define TARVO_PROFILE_CONCAT2(a, b) a##b
 #define TARVO_PROFILE_CONCAT(a, b) TARVO_PROFILE_CONCAT2 (a, b)
 #define TARVO_PROFILE_STAGE(stage) \
     const ::tarvo::stageProfile::Scope TARVO_PROFILE_CONCAT (stageScope, __LINE__) { ::tarvo::stageProfile::stage }
#else
 #define TARVO_PROFILE_STAGE(stage)
#endif
} // namespace tarvo::stageProfile
