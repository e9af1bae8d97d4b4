#pragma once
// TControl: a visual object with a float position and size in its parent's coordinates,
// alignment with margins and padding, visibility, enablement, opacity, hit testing, clipping,
// focus, mouse capture, update brackets and painting. Events carry the sender first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/fmx/FmxObject.h"
#include "platform/fmx/Scene.h"
#include "platform/fmx/Types.h"
#include "platform/rtl/Set.h"

namespace fmx {

class TBitmap;
class TCanvas;
class TPopupMenu;
// Opens AMenu at a screen point (Menus.cpp).
void ShowPopupMenu(TPopupMenu& AMenu, TPointF AScreenPoint);

enum TShiftStateItem : uint8_t {
  ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand,
  ssHorizontal
};
using TShiftState = rtl::TSet<TShiftStateItem>;
enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crHourGlass = -11,
                  crDrag = -12, crNo = -18, crHSplit = -14, crVSplit = -15, crHandPoint = -21,
                  crSizeAll = -22;

// Virtual key codes of the key-code event (the character event carries Key 0).
namespace vk {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18,
                   Pause = 19, Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34,
                   End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45,
                   Delete = 46, Key0 = 48, KeyA = 65, F1 = 112, F12 = 123, Apps = 93;
}

// Gestures: nothing recognises touch here; a test or a platform layer hands a recognised
// gesture to the form (TCustomForm::Gesture), which gives it to the control under its point.
enum class TInteractiveGesture : uint8_t { Zoom, Pan, Rotate, TwoFingerTap, PressAndTap, LongTap, DoubleTap };
using TInteractiveGestures = rtl::TSet<TInteractiveGesture>;
enum class TInteractiveGestureFlag : uint8_t { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = rtl::TSet<TInteractiveGestureFlag>;
struct TGestureEventInfo {
  TInteractiveGesture GestureID = TInteractiveGesture::LongTap;
  TPointF Location;  // scene coordinates
  TInteractiveGestureFlags Flags;
};

enum class TAlignLayout : uint8_t {
  None, Top, Left, Right, Bottom, MostTop, MostBottom, MostLeft, MostRight, Client, Contents,
  Center, VertCenter, HorzCenter, Horizontal, Vertical
};

// Four distances (margins or padding); OnChange runs after each change.
class TBounds {
 public:
  TBounds() = default;
  TBounds(float L, float T, float R, float B) : FRect(L, T, R, B) {}
  float Left() const { return FRect.Left; }
  float Top() const { return FRect.Top; }
  float Right() const { return FRect.Right; }
  float Bottom() const { return FRect.Bottom; }
  void SetLeft(float V) { Set(FRect.Left, V); }
  void SetTop(float V) { Set(FRect.Top, V); }
  void SetRight(float V) { Set(FRect.Right, V); }
  void SetBottom(float V) { Set(FRect.Bottom, V); }
  const TRectF& Rect() const { return FRect; }
  void SetRect(const TRectF& R);
  // ARect shrunk by the four distances.
  TRectF PaddingRect(const TRectF& ARect) const {
    return {ARect.Left + FRect.Left, ARect.Top + FRect.Top, ARect.Right - FRect.Right,
            ARect.Bottom - FRect.Bottom};
  }
  std::function<void()> OnChange;

 private:
  void Set(float& AField, float AValue);
  TRectF FRect;
};

class TControl;
using TNotifyEvent = std::function<void(TFmxObject* Sender)>;
using TMouseEvent = std::function<void(TFmxObject* Sender, TMouseButton Button,
                                       TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(TFmxObject* Sender, TShiftState Shift, float X, float Y)>;
using TMouseWheelEvent = std::function<void(TFmxObject* Sender, TShiftState Shift,
                                            int WheelDelta, bool& Handled)>;
using TKeyEvent = std::function<void(TFmxObject* Sender, uint16_t& Key, char32_t& KeyChar,
                                     TShiftState Shift)>;
using TGestureEvent = std::function<void(TFmxObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;
using TOnPaintEvent = std::function<void(TFmxObject* Sender, TCanvas& Canvas, const TRectF& ARect)>;

// Lays the visible controls among AChildren out in AClient (the parent's rectangle less its
// padding), each by its Align and Margins; AWhole is the parent's whole rectangle (Contents).
void AlignControls(const std::vector<TFmxObject*>& AChildren, TRectF AClient, const TRectF& AWhole);

// Marks a layout pass for its duration, also when a handler raises during it, so that a
// failed pass does not block every later one.
class TRealigningScope {
 public:
  explicit TRealigningScope(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~TRealigningScope() { FFlag = false; }
  TRealigningScope(const TRealigningScope&) = delete;
  TRealigningScope& operator=(const TRealigningScope&) = delete;

 private:
  bool& FFlag;
};

class TControl : public TFmxObject {
  QUV_CLASS(TControl, TFmxObject)
 public:
  explicit TControl(rtl::TComponent* AOwner);
  ~TControl() override;

  // ---- Geometry (parent coordinates)
  TPointF Position() const { return FPosition; }
  void SetPosition(TPointF AValue) { SetBounds(AValue.X, AValue.Y, FWidth, FHeight); }
  float Width() const { return FWidth; }
  float Height() const { return FHeight; }
  void SetWidth(float AValue) { SetBounds(FPosition.X, FPosition.Y, AValue, FHeight); }
  void SetHeight(float AValue) { SetBounds(FPosition.X, FPosition.Y, FWidth, AValue); }
  TSizeF Size() const { return {FWidth, FHeight}; }
  void SetSize(float AWidth, float AHeight) { SetBounds(FPosition.X, FPosition.Y, AWidth, AHeight); }
  // Every change of position or size goes through here; negative sizes become 0.
  virtual void SetBounds(float X, float Y, float AWidth, float AHeight);
  TPointF Scale() const { return FScale; }
  void SetScale(TPointF AValue);

  TRectF LocalRect() const { return {0, 0, FWidth, FHeight}; }
  TRectF BoundsRect() const { return {FPosition.X, FPosition.Y, FPosition.X + FWidth, FPosition.Y + FHeight}; }
  TMatrix LocalMatrix() const;
  TMatrix AbsoluteMatrix() const;  // local to scene coordinates
  TRectF AbsoluteRect() const;
  TPointF LocalToAbsolute(TPointF P) const { return AbsoluteMatrix().Transform(P); }
  TPointF AbsoluteToLocal(TPointF P) const { return AbsoluteMatrix().Inverse().Transform(P); }
  TRectF LocalToAbsolute(const TRectF& R) const { return TransformRect(R, AbsoluteMatrix()); }
  TRectF AbsoluteToLocal(const TRectF& R) const { return TransformRect(R, AbsoluteMatrix().Inverse()); }
  TControl* ParentControl() const;
  // Between local and screen coordinates (the scene's when the control is in none).
  TPointF LocalToScreen(TPointF P) const;
  TPointF ScreenToLocal(TPointF P) const;

  // ---- Layout
  TAlignLayout Align() const { return FAlign; }
  void SetAlign(TAlignLayout AValue);
  TBounds& Margins() { return FMargins; }
  TBounds& Padding() { return FPadding; }
  // Lays the children out by their Align (outside update brackets and loading).
  void Realign();

  // ---- State
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool AValue);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool AValue);
  bool AbsoluteEnabled() const;  // enabled here and in every parent control
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue);
  float AbsoluteOpacity() const;  // own opacity times the parents'
  bool HitTest() const { return FHitTest; }
  void SetHitTest(bool AValue) { FHitTest = AValue; }
  bool ClipChildren() const { return FClipChildren; }
  void SetClipChildren(bool AValue);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor AValue) { FCursor = AValue; }
  bool AutoCapture() const { return FAutoCapture; }
  // Opens on a right-button release over the control.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* AValue);
  // The hint the form shows while the mouse rests on the control (when ShowHint is on).
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& AValue) { FHint = AValue; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool AValue) { FShowHint = AValue; }
  void SetAutoCapture(bool AValue) { FAutoCapture = AValue; }

  // ---- Focus and capture
  bool CanFocus() const { return FCanFocus; }
  void SetCanFocus(bool AValue) { FCanFocus = AValue; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool AValue) { FTabStop = AValue; }
  // The place in its parent's tab cycle: the value set, else the control's index among its
  // parent's children. Tab visits siblings by it (equal ones in child order).
  int TabOrder() const { return FTabOrder >= 0 ? FTabOrder : Index(); }
  void SetTabOrder(int AValue) { FTabOrder = AValue < 0 ? -1 : AValue; }
  bool HasTabOrder() const { return FTabOrder >= 0; }
  bool IsFocused() const;
  // Takes the focus when focusable, visible and enabled inside a scene.
  void SetFocus();
  void ResetFocus();
  void Capture();
  void ReleaseCapture();
  bool IsMouseOver() const { return FIsMouseOver; }

  // ---- Painting
  // Nothing is laid out or painted between BeginUpdate and the matching EndUpdate; the
  // outermost EndUpdate realigns and repaints once. The bracket reaches the children.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool IsUpdating() const { return FUpdating > 0; }
  void Repaint();
  // The scene's canvas while painting, nullptr otherwise.
  TCanvas* Canvas() const;
  // Paints this control and its children so that the local rectangle fills ARect of ACanvas
  // (inside the canvas's scene).
  void PaintTo(TCanvas& ACanvas, const TRectF& ARect);
  // A new bitmap of the control's size (rounded) with the control painted on it.
  std::unique_ptr<TBitmap> MakeScreenshot();
  // Paints the control as part of its tree, with AParentMatrix mapping the parent's
  // coordinates to the canvas.
  void PaintTree(TCanvas& ACanvas, const TMatrix& AParentMatrix);
  // Paints as PaintTree with AMatrix mapping the local coordinates to the canvas.
  void PaintWithMatrix(TCanvas& ACanvas, const TMatrix& AMatrix);

  // ---- Hit test: the topmost visible, enabled, hit-testable control at an absolute point
  virtual TControl* ObjectAtPoint(TPointF AScenePoint);
  virtual bool PointInObjectLocal(float X, float Y) const { return LocalRect().Contains({X, Y}); }

  // ---- Input (local coordinates); the scene calls these
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
  virtual void MouseMove(TShiftState Shift, float X, float Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);
  virtual void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled);
  virtual void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
  // A key code the focused control left unhandled; the form offers it to the focused control
  // and then to its parents, nearest first, until one sets Key to 0. The base does nothing.
  virtual void DialogKey(uint16_t& Key, TShiftState Shift) { (void)Key; (void)Shift; }
  virtual void Click();
  virtual void DblClick();
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  virtual void DoEnter();
  virtual void DoExit();
  // The interactive gestures the control asks for (its touch manager's).
  TInteractiveGestures InteractiveGestures() const { return FInteractiveGestures; }
  void SetInteractiveGestures(TInteractiveGestures AValue) { FInteractiveGestures = AValue; }
  // A recognised gesture; the base fires OnGesture. Unhandled, the form offers it to the
  // parent next.
  virtual void CMGesture(const TGestureEventInfo& EventInfo, bool& Handled);

  TGestureEvent OnGesture;
  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnEnter, OnExit, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyEvent OnKeyDown, OnKeyUp;
  TOnPaintEvent OnPaint, OnPainting;

 protected:
  virtual void Paint() {}
  // Runs before the control paints (a styled control looks its style up here).
  virtual void PrepareForPaint() {}
  virtual void Resize();
  virtual void DoRealign();
  // The local matrix (position or scale) changed.
  virtual void DoMatrixChanged() {}
  // The place on the scene changed: this control's or a parent's matrix, or the parent.
  virtual void DoAbsoluteChanged() {}
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  void DoInsertObject(int AIndex, TFmxObject* AObject) override;
  void DoRemoveObject(TFmxObject* AObject) override;
  void ChildOrderChanged() override;
  void ChildLayoutChanged() override { Realign(); }
  void ParentChanged() override;
  void Loaded() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  bool IsLoading() const { return ComponentState().Contains(rtl::csLoading); }

 private:
  friend class TCustomForm;
  void SetMouseOver(bool AValue);
  void ParentRealign();
  void AbsoluteChanged();

  TPointF FPosition;
  float FWidth = 0, FHeight = 0;
  TPointF FScale{1, 1};
  TAlignLayout FAlign = TAlignLayout::None;
  TBounds FMargins, FPadding;
  bool FVisible = true, FEnabled = true, FHitTest = true, FClipChildren = false;
  bool FCanFocus = false, FTabStop = true, FAutoCapture = false, FIsMouseOver = false;
  bool FPressed = false, FRealigning = false, FNeedAlign = false;
  float FOpacity = 1;
  TCursor FCursor = crDefault;
  int FUpdating = 0;
  int FTabOrder = -1;
  TInteractiveGestures FInteractiveGestures;
  std::string FHint;
  TPopupMenu* FPopupMenu = nullptr;
  bool FShowHint = false;
};

}  // namespace fmx
