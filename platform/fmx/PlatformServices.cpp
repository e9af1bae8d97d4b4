/*
 * Keeps a process-wide table of platform services by name. The constructor of the single
 * TPlatformServices fills a built-in table, and Add and Remove change a second table of added
 * services. Find looks in the added table first, so an added service hides the built-in of the
 * same name until it is removed. A mutex guards every lookup and change.
 */
#include "platform/fmx/PlatformServices.h"

#include <QCursor>

#include "platform/fmx/Clipboard.h"
#include "platform/fmx/SpellChecker.h"
#include "platform/fmx/QtBridge.h"

namespace fmx {

namespace {

class TQtClipboardService : public IFMXClipboardService {
 public:
  bool HasText() override { return TClipboardService::HasText(); }
  std::string GetText() override { return TClipboardService::GetText(); }
  void SetText(const std::string& AText) override { TClipboardService::SetText(AText); }
};

class TQtMouseService : public IFMXMouseService {
 public:
  // EnsureQtApplication runs first because QCursor needs a Qt application object.
  TPointF GetMousePos() override {
    EnsureQtApplication();
    QPoint p = QCursor::pos();
    return {float(p.x()), float(p.y())};
  }
};

class TDefaultMetricsService : public IFMXDefaultMetricsService {
 public:
  bool SupportsDefaultSize(TComponentKind) override { return true; }
  TSizeF GetDefaultSize(TComponentKind AKind) override {
    switch (AKind) {
      case TComponentKind::Button: return {80, 22};
      case TComponentKind::Label: return {120, 17};
      case TComponentKind::Edit: return {100, 22};
      case TComponentKind::ScrollBar: return {18, 18};
      case TComponentKind::ListBoxItem: return {19, 19};
      case TComponentKind::RadioButton: return {120, 19};
      case TComponentKind::CheckBox: return {120, 19};
      case TComponentKind::ComboBox: return {100, 22};
      case TComponentKind::SpinBox: return {100, 22};
      case TComponentKind::Memo: return {200, 100};
      case TComponentKind::ListBox: return {200, 200};
      case TComponentKind::GroupBox: return {120, 100};
      case TComponentKind::TabControl: return {200, 200};
      case TComponentKind::Panel: return {120, 100};
    }
    // Kinds missing from the switch give an empty size.
    return {};
  }
};

}  // namespace

TSizeF DefaultControlSize(TComponentKind AKind) {
  auto* metrics = TPlatformServices::Current().GetPlatformService<IFMXDefaultMetricsService>();
  // With no metrics service, or a kind it does not support, the result is an empty TSizeF.
  return metrics && metrics->SupportsDefaultSize(AKind) ? metrics->GetDefaultSize(AKind) : TSizeF();
}

TPlatformServices& TPlatformServices::Current() {
  static TPlatformServices services;
  return services;
}

TPlatformServices::TPlatformServices() {
  // No magnifier on this machine; the spell checker needs its dictionary.
  FBuiltIn[IFMXClipboardService::kServiceName] = std::make_shared<TQtClipboardService>();
  // The spell checker is registered only when CreateHunspellService returns a service; otherwise
  // Find returns nullptr for that name unless one is added.
  if (auto spell = CreateHunspellService()) FBuiltIn[IFMXSpellCheckerService::kServiceName] = spell;
  FBuiltIn[IFMXMouseService::kServiceName] = std::make_shared<TQtMouseService>();
  FBuiltIn[IFMXDefaultMetricsService::kServiceName] = std::make_shared<TDefaultMetricsService>();
}

IPlatformService* TPlatformServices::Find(const std::string& AName) {
  std::lock_guard lock(FLock);
  if (auto it = FAdded.find(AName); it != FAdded.end()) return it->second.get();
  if (auto it = FBuiltIn.find(AName); it != FBuiltIn.end()) return it->second.get();
  return nullptr;
}

void TPlatformServices::Add(const std::string& AName, std::shared_ptr<IPlatformService> AService) {
  std::lock_guard lock(FLock);
  FAdded[AName] = std::move(AService);
}

void TPlatformServices::Remove(const std::string& AName) {
  std::lock_guard lock(FLock);
  // Removing only clears the added entry; a built-in of that name becomes visible again, and
  // built-ins cannot be removed.
  FAdded.erase(AName);
}

}  // namespace fmx
