#pragma once
// TPopup: a control whose children show in a popup window of their own, placed against a
// target in screen coordinates (below it by default), kept on the screen and never larger
// than it (the children then lay out in the smaller window). A press outside
// the popup or Escape closes it; Popup(true) waits in a nested loop until it closes. A popup
// that must leave the keyboard to its owner's window (a drop-down list) is opened with
// SetTakesKeyboard(false). A popup freed while open closes with it and calls nobody.
#include <memory>

#include "platform/fmx/StyledControl.h"

namespace fmx {

class TCustomForm;

enum class TPlacement : uint8_t { Bottom, Top, Left, Right, Absolute, Mouse };

class TPopup : public TStyledControl {
  QUV_CLASS(TPopup, TStyledControl)
 public:
  explicit TPopup(rtl::TComponent* AOwner);
  ~TPopup() override;

  TControl* PlacementTarget() const { return FPlacementTarget; }
  void SetPlacementTarget(TControl* AValue);
  TPlacement Placement() const { return FPlacement; }
  void SetPlacement(TPlacement AValue) { FPlacement = AValue; }
  // The screen point of Absolute placement (Mouse takes the pointer's position).
  TPointF PlacementPoint() const { return FPlacementPoint; }
  void SetPlacementPoint(TPointF AValue) { FPlacementPoint = AValue; }
  bool TakesKeyboard() const { return FTakesKeyboard; }
  void SetTakesKeyboard(bool AValue) { FTakesKeyboard = AValue; }

  bool IsOpen() const { return FIsOpen; }
  // Opens the popup, or places an open one anew; AModal: returns once it has closed again.
  void Popup(bool AModal = false);
  void ClosePopup();
  // The popup's window while open (nullptr otherwise); its client area is the popup.
  TCustomForm* PopupForm() const { return FForm; }
  // The screen rectangle the popup takes when opened now.
  TRectF PopupScreenRect() const;

  TNotifyEvent OnPopup, OnClosePopup;

 protected:
  void DoInsertObject(int AIndex, TFmxObject* AObject) override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  struct TWatch;
  TControl* FPlacementTarget = nullptr;
  TPlacement FPlacement = TPlacement::Bottom;
  TPointF FPlacementPoint;
  bool FTakesKeyboard = true, FIsOpen = false;
  TCustomForm* FForm = nullptr;  // holds the children; owned by the popup
  std::unique_ptr<TWatch> FWatch;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace fmx
