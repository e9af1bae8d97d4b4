#pragma once
// The platform services a control asks for by interface: the clipboard, the mouse (pointer
// position), a magnifier, a spell checker and default control sizes. A service the machine
// does not have is absent (GetPlatformService gives nullptr); tests put fakes in place of the
// built-in ones with AddPlatformService and take them out again with RemovePlatformService.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fmx/Types.h"

namespace fmx {

class TControl;

class IPlatformService {
 public:
  virtual ~IPlatformService() = default;
};

class IFMXClipboardService : public IPlatformService {
 public:
  static constexpr const char* kServiceName = "IFMXClipboardService";
  virtual bool HasText() = 0;
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& AText) = 0;
};

class IFMXMouseService : public IPlatformService {
 public:
  static constexpr const char* kServiceName = "IFMXMouseService";
  // The pointer's position in screen coordinates (logical pixels).
  virtual TPointF GetMousePos() = 0;
};

// A loupe that shows the text under a finger; no desktop machine has one.
class IFMXMagnifierService : public IPlatformService {
 public:
  static constexpr const char* kServiceName = "IFMXMagnifierService";
  // Shows the magnifier over AControl at its local point APoint.
  virtual void Show(TControl* AControl, TPointF APoint) = 0;
  virtual void Hide() = 0;
};

class IFMXSpellCheckerService : public IPlatformService {
 public:
  static constexpr const char* kServiceName = "IFMXSpellCheckerService";
  // The suggestions for a misspelt word; empty when AWord is spelt right.
  virtual std::vector<std::string> CheckSpelling(const std::string& AWord) = 0;
};

enum class TComponentKind : uint8_t {
  Button, Label, Edit, ScrollBar, ListBoxItem, RadioButton, CheckBox, ComboBox, SpinBox, Memo,
  ListBox, GroupBox, TabControl, Panel
};

class IFMXDefaultMetricsService : public IPlatformService {
 public:
  static constexpr const char* kServiceName = "IFMXDefaultMetricsService";
  virtual bool SupportsDefaultSize(TComponentKind AKind) = 0;
  virtual TSizeF GetDefaultSize(TComponentKind AKind) = 0;
};

class TPlatformServices {
 public:
  static TPlatformServices& Current();

  template <class T>
  T* GetPlatformService() {
    return static_cast<T*>(Find(T::kServiceName));
  }
  template <class T>
  bool SupportsPlatformService() {
    return GetPlatformService<T>() != nullptr;
  }
  // Puts AService in place of the service of that interface (the built-in one, say).
  template <class T>
  void AddPlatformService(std::shared_ptr<T> AService) {
    Add(T::kServiceName, std::move(AService));
  }
  // Takes the service of that interface out; the built-in one, if any, comes back.
  template <class T>
  void RemovePlatformService() {
    Remove(T::kServiceName);
  }

 private:
  TPlatformServices();
  IPlatformService* Find(const std::string& AName);
  void Add(const std::string& AName, std::shared_ptr<IPlatformService> AService);
  void Remove(const std::string& AName);

  std::mutex FLock;
  std::map<std::string, std::shared_ptr<IPlatformService>> FBuiltIn, FAdded;
};

}  // namespace fmx
