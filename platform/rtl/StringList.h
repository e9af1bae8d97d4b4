#pragma once
// TStringList: a list of strings that can keep itself sorted. Sorted, it finds by binary
// search, ignores an added duplicate and places each new string where it belongs. Strings
// compare ignoring ASCII letter case unless CaseSensitive is set.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Persistent.h"

namespace rtl {

class TStringList : public TPersistent {
  QUV_CLASS(TStringList, TPersistent)
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> AStrings);

  int Count() const { return int(FItems.size()); }
  const std::string& operator[](int AIndex) const;  // EListError outside the list
  const std::vector<std::string>& Strings() const { return FItems; }

  // The new string's index; a sorted list gives the index of an equal string and adds nothing.
  int Add(const std::string& AText);
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }
  int IndexOf(std::string_view AText) const;  // -1 when absent
  // Copies the strings of another string list (the own Sorted and CaseSensitive stay).
  void Assign(TPersistent* Source) override;
  void Assign(const TStringList& Source);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool AValue);  // sorting on drops nothing: duplicates stay
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool AValue);
  int CompareStrings(std::string_view A, std::string_view B) const;

 private:
  // First index whose string is not less than AText.
  size_t LowerBound(std::string_view AText) const;
  void Sort();
  std::vector<std::string> FItems;
  bool FSorted = false, FCaseSensitive = false;
};

}  // namespace rtl
