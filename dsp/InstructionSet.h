#pragma once

#include "dsp/Float4.h"

// The audio path has a second copy for processors with AVX2 and FMA where the compiler can build
// one: x86-64 with GCC or Clang and vector code enabled.
#if TARVO_SSE2 && (defined(__GNUC__) || defined(__clang__))
 #define TARVO_HAS_AVX2_PATH 1
 #define TARVO_AVX2_TARGET __attribute__ ((target ("avx2,fma")))
#else
 #define TARVO_HAS_AVX2_PATH 0
 #define TARVO_AVX2_TARGET
#endif

namespace tarvo
{
/** The instructions an engine's audio path is built with: the portable build has scalar code
    only, every x86-64 processor has SSE2, newer ones AVX2 and FMA. */
enum class InstructionSet
{
    portable,
    sse2,
    avx2
};

/** The best set this build has code for and this processor can run. Any thread. */
InstructionSet availableInstructionSet() noexcept;
} // namespace tarvo
