#pragma once
// TSet<E>: a small set over an enumeration whose ordinals are below 64, as the platform's
// "set of" types. Values are plain bit masks, cheap to copy and compare.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace rtl {

template <class E>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet needs an enumeration");

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> AItems) {
    for (E e : AItems) FBits |= Bit(e);
  }

  constexpr bool Contains(E AItem) const { return (FBits & Bit(AItem)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(E AItem) { FBits |= Bit(AItem); }
  constexpr void Exclude(E AItem) { FBits &= ~Bit(AItem); }
  constexpr uint64_t Bits() const { return FBits; }
  static constexpr TSet FromBits(uint64_t ABits) {
    TSet s;
    s.FBits = ABits;
    return s;
  }

  constexpr TSet operator+(TSet A) const { return FromBits(FBits | A.FBits); }  // union
  constexpr TSet operator-(TSet A) const { return FromBits(FBits & ~A.FBits); }  // difference
  constexpr TSet operator*(TSet A) const { return FromBits(FBits & A.FBits); }  // intersection
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr uint64_t Bit(E AItem) { return uint64_t{1} << static_cast<unsigned>(AItem); }
  uint64_t FBits = 0;
};

}  // namespace rtl
