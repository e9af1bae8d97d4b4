/*
 * Implements TStringList over a vector of strings. Every comparison goes through CompareStrings,
 * so the order and the duplicates depend on FCaseSensitive. Turning Sorted on, or changing
 * CaseSensitive while sorted, re-sorts the list. While Sorted, Add and IndexOf search with
 * LowerBound, which needs the vector to stay in CompareStrings order.
 */
#include "platform/rtl/StringList.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace rtl {

namespace {

// Folds ASCII only; each byte of a multibyte UTF-8 character passes through unchanged.
char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? char(C - 32) : C; }

}  // namespace

TStringList::TStringList(std::initializer_list<std::string> AStrings) {
  for (const std::string& s : AStrings) Add(s);
}

const std::string& TStringList::operator[](int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
  return FItems[size_t(AIndex)];
}

int TStringList::CompareStrings(std::string_view A, std::string_view B) const {
  // Byte order: std::string_view compares bytes as unsigned char.
  if (FCaseSensitive) return A.compare(B) < 0 ? -1 : A == B ? 0 : 1;
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    // Casting to unsigned char keeps bytes of 0x80 and above after ASCII, the same as the
    // case-sensitive branch. "abc" against "ABD" meets 'C' < 'D' and gives -1.
    const auto a = static_cast<unsigned char>(AsciiUpper(A[i])), b = static_cast<unsigned char>(AsciiUpper(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  // On a shared prefix the shorter string sorts first: "ab" < "abc".
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

size_t TStringList::LowerBound(std::string_view AText) const {
  return size_t(std::lower_bound(FItems.begin(), FItems.end(), AText,
                                 [&](const std::string& S, std::string_view T) { return CompareStrings(S, T) < 0; }) -
                FItems.begin());
}

int TStringList::Add(const std::string& AText) {
  if (!FSorted) {
    FItems.push_back(AText);
    return Count() - 1;
  }
  const size_t at = LowerBound(AText);
  // Equality follows the current comparison: case-insensitively, adding "ABC" beside "abc" returns
  // the index of "abc" and adds nothing.
  if (at < FItems.size() && CompareStrings(FItems[at], AText) == 0) return int(at);
  FItems.insert(FItems.begin() + std::ptrdiff_t(at), AText);
  return int(at);
}

void TStringList::Delete(int AIndex) {
  (void)(*this)[AIndex];
  FItems.erase(FItems.begin() + AIndex);
}

int TStringList::IndexOf(std::string_view AText) const {
  if (FSorted) {
    const size_t at = LowerBound(AText);
    return at < FItems.size() && CompareStrings(FItems[at], AText) == 0 ? int(at) : -1;
  }
  // An unsorted list also searches with CompareStrings, so it ignores case unless CaseSensitive is
  // set.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (CompareStrings(FItems[i], AText) == 0) return int(i);
  return -1;
}

void TStringList::Assign(TPersistent* Source) {
  if (auto* list = dynamic_cast<TStringList*>(Source)) {
    Assign(*list);
    return;
  }
  TPersistent::Assign(Source);
}

void TStringList::Assign(const TStringList& Source) {
  // Without this check, clearing FItems would empty the source before it was copied.
  if (&Source == this) return;
  FItems.clear();
  // The source is copied as it stands when this list is unsorted or the source already has the
  // same order. Otherwise Add re-sorts and drops duplicates: an unsorted source "b", "a", "b"
  // becomes "a", "b".
  if (!FSorted || (Source.FSorted && Source.FCaseSensitive == FCaseSensitive)) {
    FItems = Source.FItems;
    return;
  }
  for (const std::string& s : Source.FItems) Add(s);
}

void TStringList::Sort() {
  // stable_sort keeps equal strings, such as "a" and "A" when case is ignored, in their relative
  // order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [&](const std::string& A, const std::string& B) { return CompareStrings(A, B) < 0; });
}

void TStringList::SetSorted(bool AValue) {
  if (AValue == FSorted) return;
  FSorted = AValue;
  if (AValue) Sort();
}

void TStringList::SetCaseSensitive(bool AValue) {
  if (AValue == FCaseSensitive) return;
  FCaseSensitive = AValue;
  // The old order may break the new comparison: case-sensitively "B" comes before "a", and
  // case-insensitively "a" must come first.
  if (FSorted) Sort();
}

}  // namespace rtl
