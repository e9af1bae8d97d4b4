/*
 * Compiles a pattern once with PCRE2 in UTF mode, JIT-compiling it where the library supports JIT,
 * and attaches a match context that carries the class's match and depth limits. Match runs
 * pcre2_match with match data kept per thread, so concurrent callers share only the compiled code
 * and the context. It then maps the library's return code onto the four TRegExMatchResult values.
 * The constructor throws when compiling or context creation fails, so Match relies on Code and
 * Context being set.
 */
#include "platform/rtl/RegularExpressions.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace rtl {

struct TRegEx::TCompiled {
  pcre2_code* Code = nullptr;
  pcre2_match_context* Context = nullptr;
  // PCRE2's free functions return at once on null, so a TCompiled left half-built by a throwing
  // constructor needs no checks here.
  ~TCompiled() {
    pcre2_match_context_free(Context);
    pcre2_code_free(Code);
  }
};

namespace {

bool HasJIT() {
  // The static is initialised on first call, once and thread-safely, so every later call reads the
  // cached answer.
  static const bool jit = [] {
    uint32_t available = 0;
    return pcre2_config(PCRE2_CONFIG_JIT, &available) >= 0 && available != 0;
  }();
  return jit;
}

// Match data for one pair of offsets, kept per thread: a match allocates nothing.
struct TMatchDataDeleter {
  void operator()(pcre2_match_data* AData) const { pcre2_match_data_free(AData); }
};

pcre2_match_data* ThreadMatchData() {
  // One offset pair is enough because only whether it matched is reported; a failed create leaves
  // null, which Match turns into rmError.
  thread_local std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(pcre2_match_data_create(1, nullptr));
  return data.get();
}

}  // namespace

TRegEx::TRegEx(std::string_view APattern, bool AIgnoreCase)
    : FPattern(APattern), FCompiled(std::make_unique<TCompiled>()) {
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (AIgnoreCase) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  // On failure, error and offset receive the code and the pattern position that the exception
  // reports.
  FCompiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FPattern.data()), FPattern.size(), options, &error,
                                  &offset, nullptr);
  if (!FCompiled->Code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof(message));
    throw ERegularExpressionError(reinterpret_cast<const char*>(message), offset);
  }
  // Without JIT (or when it fails for this pattern) the interpreter matches.
  if (HasJIT()) pcre2_jit_compile(FCompiled->Code, PCRE2_JIT_COMPLETE);
  FCompiled->Context = pcre2_match_context_create(nullptr);
  if (!FCompiled->Context) throw Exception("Out of memory for a regular expression");
  pcre2_set_match_limit(FCompiled->Context, MatchLimit);
  pcre2_set_depth_limit(FCompiled->Context, DepthLimit);
}

TRegEx::~TRegEx() = default;

TRegExMatchResult TRegEx::Match(std::string_view AText) const {
  pcre2_match_data* data = ThreadMatchData();
  if (!data) return rmError;
  const int rc = pcre2_match(FCompiled->Code, reinterpret_cast<PCRE2_SPTR>(AText.data()), AText.size(), 0, 0, data,
                             FCompiled->Context);
  // PCRE2 returns 0 when the offset vector is too small, which is still a match, hence >= 0.
  if (rc >= 0) return rmMatch;
  switch (rc) {
    case PCRE2_ERROR_NOMATCH: return rmNoMatch;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    // All resource limits map to rmLimit, which IsMatch treats as no match.
    case PCRE2_ERROR_JIT_STACKLIMIT: return rmLimit;
    default: return rmError;
  }
}

}  // namespace rtl
