// The slice of ICU's C API that UTS #46 processing needs, in namespace url::detail::icu.
//
// By default it comes from ICU's own header. With URL_OWN_ICU_DECLARATIONS it is declared here
// instead, from ICU's stable C API: macOS carries ICU as a system library (libicucore) but its SDK
// ships no ICU headers, and bundling a separate ICU would mean re-signing a third-party dylib that
// still fails library validation under the hardened runtime. The system library exports the plain
// C names. URL_ICU_SYMBOL_SUFFIX (e.g. _72) appends ICU's version suffix to those names; it exists
// only so these declarations can be built and tested against a distribution ICU, whose symbols
// carry one.
#pragma once

#include <cstdint>

#ifndef URL_OWN_ICU_DECLARATIONS

#include <unicode/uidna.h>

namespace url::detail::icu {
using ::UErrorCode;
using ::UIDNA;
using ::uidna_close;
using ::uidna_nameToASCII_UTF8;
using ::uidna_openUTS46;
using ::UIDNAInfo;
}  // namespace url::detail::icu

#else

#ifdef URL_ICU_SYMBOL_SUFFIX
#define URL_ICU_PASTE_(name, suffix) name##suffix
#define URL_ICU_PASTE(name, suffix) URL_ICU_PASTE_(name, suffix)
#define uidna_close URL_ICU_PASTE(uidna_close, URL_ICU_SYMBOL_SUFFIX)
#define uidna_nameToASCII_UTF8 URL_ICU_PASTE(uidna_nameToASCII_UTF8, URL_ICU_SYMBOL_SUFFIX)
#define uidna_openUTS46 URL_ICU_PASTE(uidna_openUTS46, URL_ICU_SYMBOL_SUFFIX)
#endif

namespace url::detail::icu {

struct UIDNA;  // opaque

// A C enum in ICU, int-sized; only the two values below are named here.
enum UErrorCode : int32_t {};

struct UIDNAInfo {
  int16_t size;
  int8_t isTransitionalDifferent;
  int8_t reservedB3;
  uint32_t errors;
  int32_t reservedI2;
  int32_t reservedI3;
};

extern "C" {
UIDNA* uidna_openUTS46(uint32_t options, UErrorCode* status);
void uidna_close(UIDNA* idna);
int32_t uidna_nameToASCII_UTF8(const UIDNA* idna, const char* name, int32_t length, char* dest,
                               int32_t capacity, UIDNAInfo* info, UErrorCode* status);
}

}  // namespace url::detail::icu

#endif

// Values as ICU's stable C API defines them (utypes.h, uidna.h).
namespace url::detail::icu {

inline constexpr UErrorCode kZeroError = static_cast<UErrorCode>(0);
inline constexpr UErrorCode kBufferOverflowError = static_cast<UErrorCode>(15);

// Warnings are negative and count as success, as with U_SUCCESS.
constexpr bool succeeded(UErrorCode status) { return status <= kZeroError; }

inline constexpr UIDNAInfo kInfoInitializer = {static_cast<int16_t>(sizeof(UIDNAInfo)), 0, 0, 0, 0, 0};

// Options of uidna_openUTS46.
inline constexpr uint32_t kCheckBidi = 0x4;
inline constexpr uint32_t kCheckContextJ = 0x8;
inline constexpr uint32_t kNontransitionalToAscii = 0x10;
inline constexpr uint32_t kNontransitionalToUnicode = 0x20;

// Bits of UIDNAInfo::errors.
inline constexpr uint32_t kErrorEmptyLabel = 0x1;
inline constexpr uint32_t kErrorLabelTooLong = 0x2;
inline constexpr uint32_t kErrorDomainNameTooLong = 0x4;
inline constexpr uint32_t kErrorLeadingHyphen = 0x8;
inline constexpr uint32_t kErrorTrailingHyphen = 0x10;
inline constexpr uint32_t kErrorHyphen34 = 0x20;

}  // namespace url::detail::icu
