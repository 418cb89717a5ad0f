#pragma once

/** Identity of the product as the online services, the log and the diagnostics name it.
    Fixed at build time; safe to read from any thread. */
namespace olvo
{
/** The product code: the update feed's "product", the User-Agent and the job thread's name. */
inline constexpr const char* productCode = "TARVO-QUELM";

/** The running version, compared with the feed's "latest". */
inline constexpr const char* productVersion = TARVO_VERSION_STRING;

/** Build number shown in the diagnostics text. */
inline constexpr int buildNumber = 0;

/** Where the signed update feed lives unless the "updateUrl" setting names another address. */
inline constexpr const char* defaultUpdateUrl = "https://olvodsp.com/updates/tarvo-quelm.json";
} // namespace olvo
