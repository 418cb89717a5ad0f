#include "core/CompressorEngine.h"

namespace tarvo
{
void CompressorEngine::setEngineRate (float engineRate) noexcept { sampleRate = engineRate; }
void CompressorEngine::update() noexcept {}
void CompressorEngine::reset() noexcept {}
void CompressorEngine::process (float*, float*, int) noexcept {}
} // namespace tarvo
