#pragma once
// A per-thread object that one scope at a time borrows, so that work done again and again on a
// thread reuses the object's buffers instead of allocating them anew. A scope that finds the
// thread's object borrowed already (a nested use) or gone (the thread is ending, its
// thread_local objects destroyed) gets a fresh object of its own for its lifetime.
//
// TTag tells apart spares of one type; AOnReturn, when given, runs on the thread's object each
// time a scope gives it back.
#include <optional>
#include <utility>

namespace rtl {

template <class T, class TTag, void (*AOnReturn)(T&) = nullptr>
class TThreadSpare {
 public:
  TThreadSpare() {
    TSlot& slot = tSlot;
    if (slot.InUse || slot.Gone) {
      FObject = &FOwn.emplace();
      return;
    }
    if (!slot.Object) {
      slot.Object = new T();
      tOwner.Keep();
    }
    slot.InUse = true;
    FObject = slot.Object;
  }
  ~TThreadSpare() {
    if (FOwn) return;
    if constexpr (AOnReturn != nullptr) AOnReturn(*FObject);
    tSlot.InUse = false;
  }
  TThreadSpare(const TThreadSpare&) = delete;
  TThreadSpare& operator=(const TThreadSpare&) = delete;

  T& operator*() const { return *FObject; }
  T* operator->() const { return FObject; }

 private:
  // Plain data, so it is still readable while the thread's other thread_local objects go.
  struct TSlot {
    T* Object;
    bool InUse;
    bool Gone;
  };
  // Frees the thread's object when the thread ends. A thread_local with a destructor exists on
  // a thread only once used there: Keep is that use, made when the object is made.
  struct TOwner {
    void Keep() { Kept = true; }
    ~TOwner() {
      // Marked gone first: code the object's destructor runs may take a spare again.
      T* object = std::exchange(tSlot.Object, nullptr);
      tSlot.Gone = true;
      delete object;
    }
    bool Kept = false;
  };
  static inline thread_local constinit TSlot tSlot{};
  static inline thread_local TOwner tOwner;

  T* FObject;
  std::optional<T> FOwn;
};

}  // namespace rtl
