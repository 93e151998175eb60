// The ICU declarations that macOS builds with, compared at compile time with ICU's own header:
// constants, the layout of UIDNAInfo and the function signatures (own types mapped to ICU's).
//
// Read without a symbol suffix, so the declarations keep their plain names and do not collide with
// ICU's renamed ones; and before ICU's header, whose renaming macros would otherwise reach them.
#undef URL_ICU_SYMBOL_SUFFIX
#undef URL_OWN_ICU_DECLARATIONS
#define URL_OWN_ICU_DECLARATIONS 1
#include "uts46_api.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace own = url::detail::icu;

namespace {

using OwnOpen = decltype(own::uidna_openUTS46);
using OwnClose = decltype(own::uidna_close);
using OwnNameToAscii = decltype(own::uidna_nameToASCII_UTF8);

}  // namespace

#include <unicode/uidna.h>

namespace {

template <class T>
struct AsIcu {
  using type = T;
};
template <class T>
using AsIcuT = typename AsIcu<T>::type;
template <class T>
struct AsIcu<T*> {
  using type = AsIcuT<T>*;
};
template <class T>
struct AsIcu<const T> {
  using type = const AsIcuT<T>;
};
template <class R, class... Args>
struct AsIcu<R(Args...)> {
  using type = AsIcuT<R>(AsIcuT<Args>...);
};
template <>
struct AsIcu<own::UIDNA> {
  using type = UIDNA;
};
template <>
struct AsIcu<own::UIDNAInfo> {
  using type = UIDNAInfo;
};
template <>
struct AsIcu<own::UErrorCode> {
  using type = UErrorCode;
};

static_assert(std::is_same_v<AsIcuT<OwnOpen>, decltype(uidna_openUTS46)>);
static_assert(std::is_same_v<AsIcuT<OwnClose>, decltype(uidna_close)>);
static_assert(std::is_same_v<AsIcuT<OwnNameToAscii>, decltype(uidna_nameToASCII_UTF8)>);

static_assert(sizeof(own::UErrorCode) == sizeof(UErrorCode));
static_assert(std::to_underlying(own::kZeroError) == U_ZERO_ERROR);
static_assert(std::to_underlying(own::kBufferOverflowError) == U_BUFFER_OVERFLOW_ERROR);
static_assert(own::succeeded(static_cast<own::UErrorCode>(U_USING_DEFAULT_WARNING)));
static_assert(!own::succeeded(static_cast<own::UErrorCode>(U_ILLEGAL_ARGUMENT_ERROR)));

static_assert(own::kCheckBidi == UIDNA_CHECK_BIDI);
static_assert(own::kCheckContextJ == UIDNA_CHECK_CONTEXTJ);
static_assert(own::kNontransitionalToAscii == UIDNA_NONTRANSITIONAL_TO_ASCII);
static_assert(own::kNontransitionalToUnicode == UIDNA_NONTRANSITIONAL_TO_UNICODE);
static_assert(own::kErrorEmptyLabel == UIDNA_ERROR_EMPTY_LABEL);
static_assert(own::kErrorLabelTooLong == UIDNA_ERROR_LABEL_TOO_LONG);
static_assert(own::kErrorDomainNameTooLong == UIDNA_ERROR_DOMAIN_NAME_TOO_LONG);
static_assert(own::kErrorLeadingHyphen == UIDNA_ERROR_LEADING_HYPHEN);
static_assert(own::kErrorTrailingHyphen == UIDNA_ERROR_TRAILING_HYPHEN);
static_assert(own::kErrorHyphen34 == UIDNA_ERROR_HYPHEN_3_4);

#define SAME_MEMBER(m)                                                  \
  static_assert(offsetof(own::UIDNAInfo, m) == offsetof(UIDNAInfo, m)); \
  static_assert(sizeof(own::UIDNAInfo::m) == sizeof(UIDNAInfo::m));     \
  static_assert(std::is_signed_v<decltype(own::UIDNAInfo::m)> == std::is_signed_v<decltype(UIDNAInfo::m)>)
SAME_MEMBER(size);
SAME_MEMBER(isTransitionalDifferent);
SAME_MEMBER(reservedB3);
SAME_MEMBER(errors);
SAME_MEMBER(reservedI2);
SAME_MEMBER(reservedI3);
#undef SAME_MEMBER
static_assert(sizeof(own::UIDNAInfo) == sizeof(UIDNAInfo));
static_assert(alignof(own::UIDNAInfo) == alignof(UIDNAInfo));

constexpr UIDNAInfo kIcuInitializer = UIDNA_INFO_INITIALIZER;
static_assert(own::kInfoInitializer.size == kIcuInitializer.size);
static_assert(own::kInfoInitializer.isTransitionalDifferent == kIcuInitializer.isTransitionalDifferent);
static_assert(own::kInfoInitializer.errors == kIcuInitializer.errors);

}  // namespace
