#include "dsp/InstructionSet.h"

namespace tarvo
{
InstructionSet availableInstructionSet() noexcept
{
#if TARVO_HAS_AVX2_PATH
    // The processor check runs once; later calls read the answer.
    static const bool avx2 = (__builtin_cpu_init(), true) && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return avx2 ? InstructionSet::avx2 : InstructionSet::sse2;
#elif TARVO_SSE2
    return InstructionSet::sse2;
#else
    return InstructionSet::portable;
#endif
}
} // namespace tarvo
