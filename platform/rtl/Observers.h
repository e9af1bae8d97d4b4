#pragma once
// Data-binding observers: a component's TObservers holds the observers a binding attached to
// it, by kind (an edit link, id 1, that takes the control's value into a data source and
// guards editing; a control value observer, id 4, told when the value changed or was taken).
// The component decides which kinds it accepts (TComponent::CanObserve) and hears of each one
// added (TComponent::ObserverAdded). The observable-member registry names, per class and
// framework, the member a binding reads and writes ("Text").
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

namespace rtl {

namespace TObserverMapping {
constexpr int EditLinkID = 1;
constexpr int ControlValueID = 4;
}  // namespace TObserverMapping

class IObserver {
 public:
  virtual ~IObserver() = default;
  virtual bool Active() const = 0;
  // The binding switches the observer on (True) or off (False); the observed control may
  // hook this to follow it.
  std::function<void(IObserver& AObserver, bool AValue)> OnObserverToggle;
};

class IEditLinkObserver : public IObserver {
 public:
  // Asks to begin editing; False: the data source refuses.
  virtual bool Edit() = 0;
  virtual bool IsEditing() const = 0;
  virtual void Modified() = 0;
  // Writes the control's value to the data source.
  virtual void Update() = 0;
  // Drops the edit and gives the control the data source's value again.
  virtual void Reset() = 0;
  virtual bool IsValidChar(char32_t AChar) const = 0;
  virtual bool IsReadOnly() const = 0;
};

class IControlValueObserver : public IObserver {
 public:
  virtual void ValueModified() = 0;
  virtual void ValueUpdate() = 0;
};

// Raised when an observer of a kind the component does not accept is added.
class EObserverException : public Exception {
  QUV_CLASS(EObserverException, Exception)
 public:
  using Exception::Exception;
};

class TObservers {
 public:
  std::function<bool(int AID)> OnCanObserve;
  std::function<void(int AID, const std::shared_ptr<IObserver>& AObserver)> OnObserverAdded;

  bool CanObserve(int AID) const { return OnCanObserve && OnCanObserve(AID); }
  // EObserverException when the component does not accept the kind.
  void AddObserver(int AID, std::shared_ptr<IObserver> AObserver);
  void RemoveObserver(int AID, const std::shared_ptr<IObserver>& AObserver);
  // An active observer of the kind (the first added), or nullptr.
  IObserver* TryIsObserving(int AID) const;
  bool IsObserving(int AID) const { return TryIsObserving(AID) != nullptr; }
  // The active observer of the kind as its interface, or nullptr.
  IEditLinkObserver* EditLink() const;
  IControlValueObserver* ControlValue() const;

 private:
  struct TEntry {
    int ID;
    std::shared_ptr<IObserver> Observer;
  };
  std::vector<TEntry> FEntries;
};

// The member a binding of AFramework reads and writes on objects of AClass or a descendant
// (a nearer class's registration wins); "" when none.
void RegisterObservableMember(const TClass& AClass, std::string_view AMember, std::string_view AFramework);
void UnregisterObservableMember(const TClass& AClass);
std::string ObservableMember(const TClass& AClass, std::string_view AFramework);

}  // namespace rtl
