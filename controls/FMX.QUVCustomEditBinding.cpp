// The single-line edit's data binding: the edit-link and control-value observers and the
// edit's value as a typed value.
#include "controls/FMX.QUVCustomEdit.h"

using namespace fmx;

namespace {

// "Text" is what a binding of this framework reads and writes, for as long as the unit is in.
struct TObservableText {
  TObservableText() { rtl::RegisterObservableMember(TQUVFMXCustomEdit::StaticClass(), "Text", "FMX"); }
  ~TObservableText() { rtl::UnregisterObservableMember(TQUVFMXCustomEdit::StaticClass()); }
} GObservableText;

}  // namespace

bool TQUVFMXCustomEditEx::CanObserve(int AID) const {
  return AID == rtl::TObserverMapping::EditLinkID || AID == rtl::TObserverMapping::ControlValueID;
}

void TQUVFMXCustomEditEx::ObserverAdded(int AID, const std::shared_ptr<rtl::IObserver>& AObserver) {
  if (AID != rtl::TObserverMapping::EditLinkID) return;
  // A read-only link makes the edit read-only while it is on.
  AObserver->OnObserverToggle = [this](rtl::IObserver& AObserverToggled, bool AValue) {
    if (AValue) {
      auto* link = dynamic_cast<rtl::IEditLinkObserver*>(&AObserverToggled);
      if (link && link->IsReadOnly()) {
        // The previous FReadOnly is read before SetReadOnly(true) and stored after it, so
        // FSaveReadOnly keeps the user's setting rather than true, and switching the link off
        // restores that setting.
        const bool saved = FReadOnly;
        SetReadOnly(true);
        FSaveReadOnly = saved;
      }
    } else if (!IsDestroying()) {
      SetReadOnly(FSaveReadOnly);
    }
  };
}

bool TQUVFMXCustomEditEx::ObserversBeforeEdit() {
  if (!HasObservers()) return true;
  // A link that refuses Edit() is reset and the edit is abandoned; the observers hear of a
  // modification only when no link exists or the link accepted.
  if (rtl::IEditLinkObserver* link = Observers().EditLink(); link && !link->Edit()) {
    link->Reset();
    return false;
  }
  ObserversModified();
  return true;
}

void TQUVFMXCustomEditEx::ObserversModified() {
  if (!HasObservers()) return;
  if (rtl::IEditLinkObserver* link = Observers().EditLink()) link->Modified();
  if (rtl::IControlValueObserver* value = Observers().ControlValue()) value->ValueModified();
}

// A false result eats the key. Back, Delete and Shift+Insert must win Edit() first. A character
// above 31 that the link rejects is eaten, and Escape resets the link, selects all and is eaten.
// Back, Ctrl or Command with V or X, and printable characters ask to edit again. For example,
// typing 'a' when the link refuses is reset and returns false.
bool TQUVFMXCustomEditEx::ObserversKeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  if (!HasObservers()) return true;
  const bool ctrl = Shift.Contains(ssCtrl) || Shift.Contains(ssCommand);
  if (rtl::IEditLinkObserver* link = Observers().EditLink()) {
    const auto edit = [&] {
      if (link->Edit()) return true;
      link->Reset();
      return false;
    };
    const bool shiftInsert = Key == vk::Insert && Shift.Contains(ssShift);
    if ((Key == vk::Back || Key == vk::Delete || shiftInsert) && !edit()) return false;
    if (KeyChar > 31 && !link->IsValidChar(KeyChar)) return false;
    if (Key == vk::Escape) {
      link->Reset();
      SelectAll();
      return false;
    }
    // The V and X key codes are taken as offsets from KeyA.
    const bool ctrlVX = ctrl && (Key == vk::KeyA + ('V' - 'A') || Key == vk::KeyA + ('X' - 'A'));
    if ((Key == vk::Back || ctrlVX || KeyChar > 31) && !edit()) return false;
    if (link->IsEditing()) link->Modified();
  }
  if (rtl::IControlValueObserver* value = Observers().ControlValue()) value->ValueModified();
  return true;
}

void TQUVFMXCustomEditEx::ObserversUpdate() {
  if (!HasObservers()) return;
  if (rtl::IEditLinkObserver* link = Observers().EditLink()) link->Update();
  if (rtl::IControlValueObserver* value = Observers().ControlValue()) value->ValueUpdate();
}

// An empty value is tested first, then a method, and only then is the value turned into text.
void TQUVFMXCustomEditEx::SetData(const rtti::TValue& AValue) {
  if (AValue.IsEmpty()) SetText("");
  else if (AValue.IsMethod()) OnChange = AValue.AsMethod<void(TFmxObject*)>();
  else SetText(AValue.ToString());
}
