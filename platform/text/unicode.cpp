#include "platform/text/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <mutex>

namespace ostrel::text {
namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string foldCase(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  // fromUTF8 would put U+FFFD in place of bad bytes, so two different broken texts could fold to
  // the same string; hence the check comes first.
  if (!isValidUtf8(s)) return std::string(s);
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.foldCase();
  return toUtf8(u);
}

std::string toUpper(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  if (!isValidUtf8(s)) return std::string(s);
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result independent of the user's language: i becomes I, not the
  // dotted capital that Turkish rules give.
  u.toUpper(icu::Locale::getRoot());
  return toUtf8(u);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view head, std::size_t& headBytes) {
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  const auto* h = reinterpret_cast<const uint8_t*>(head.data());
  const auto tLen = static_cast<int32_t>(text.size());
  const auto hLen = static_cast<int32_t>(head.size());
  int32_t ti = 0;
  int32_t hi = 0;
  // Both indexes advance by a whole character per round, so the byte lengths may differ: a text
  // starting with the Kelvin sign U+212A (3 bytes) matches the head k and gives headBytes 3. An
  // empty head matches with 0; on false headBytes is not written.
  while (hi < hLen) {
    if (ti >= tLen) return false;
    UChar32 a;
    UChar32 b;
    U8_NEXT(t, ti, tLen, a);
    U8_NEXT(h, hi, hLen, b);
    if (a < 0 || b < 0) return false;
    if (a != b && u_foldCase(a, U_FOLD_CASE_DEFAULT) != u_foldCase(b, U_FOLD_CASE_DEFAULT))
      return false;
  }
  headBytes = static_cast<std::size_t>(ti);
  return true;
}

std::string upperFirst(std::string_view s) {
  if (s.empty()) return {};
  std::size_t first = 1;
  auto c0 = static_cast<unsigned char>(s[0]);
  if (c0 >= 0x80) {
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
    // For a first letter é (2 bytes) first becomes 2, so toUpper gets the whole character and not
    // half of it.
    first = static_cast<std::size_t>(i);
  }
  return toUpper(s.substr(0, first)) + std::string(s.substr(first));
}

std::size_t charLength(std::string_view s) {
  std::size_t n = 0;
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < len) {
    if (p[i] < 0x80) {
      ++i;
    } else {
      UChar32 c;
      U8_NEXT(p, i, len, c);
      (void)c;
    }
    ++n;
  }
  return n;
}

std::u32string toCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < len) {
    if (p[i] < 0x80) {
      out.push_back(p[i++]);
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, len, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  // U+20AC takes the three-byte branch: 0xE0|2, 0x80|2 and 0x80|0x2C give E2 82 AC.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string fromCodePoints(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) appendUtf8(out, c);
  return out;
}

int cp1251Code(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  static std::once_flag once;
  static UConverter* conv = nullptr;
  static std::mutex mutex;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    conv = ucnv_open("windows-1251", &status);
    if (U_FAILURE(status)) conv = nullptr;
  });
  if (!conv) return 63;
  UChar buf[2];
  int32_t ulen = 0;
  UBool err = false;
  U16_APPEND(buf, ulen, 2, static_cast<UChar32>(c), err);
  if (err) return 63;
  char out[4];
  UErrorCode status = U_ZERO_ERROR;
  // The converter holds state and is shared by all threads, so reset, callback and conversion run
  // under one lock.
  std::lock_guard<std::mutex> lock(mutex);
  ucnv_reset(conv);
  UConverterFromUCallback oldAction;
  const void* oldContext;
  // With the STOP callback an unmappable character ends in a failure status; the default callback
  // would write a substitute byte that looks like a real result.
  ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, &oldAction, &oldContext, &status);
  status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv, out, sizeof out, buf, ulen, &status);
  if (U_FAILURE(status) || n != 1) return 63;
  return static_cast<unsigned char>(out[0]);
}

std::string toWindows1251(std::string_view utf8) {
  std::string out;
  const std::u32string points = toCodePoints(utf8);
  out.reserve(points.size());
  for (char32_t c : points) out.push_back(static_cast<char>(cp1251Code(c)));
  return out;
}

bool isValidUtf8(std::string_view s) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < len) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace ostrel::text
