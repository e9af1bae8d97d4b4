#pragma once
// Forms: a form is the scene of a control tree and, once shown, one Qt window. The window's
// mouse, wheel and key input arrives at the form's input operations (client coordinates),
// which route it to the controls: mouse input to the captured control, else to the topmost
// hit-testable control under the point, in its local coordinates; keys to the focused
// control, a key-code event first (KeyChar 0), then a character event per typed character
// (Key 0). The same operations serve tests without a window.
#include <functional>
#include <memory>
#include <string>

#include "platform/fmx/Controls.h"
#include "platform/fmx/FmxObject.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Scene.h"

namespace fmx {

class TBitmap;
class TStyleBook;

enum class TFormStyle : uint8_t { Normal, Popup, StayOnTop };
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
// Where Show puts the window: where its bounds say, or centred on the screen.
enum class TFormPosition : uint8_t { Designed, ScreenCenter };

class TCustomForm : public TFmxObject, public IScene {
  QUV_CLASS(TCustomForm, TFmxObject)
 public:
  explicit TCustomForm(rtl::TComponent* AOwner);
  ~TCustomForm() override;

  // ---- Window
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& AValue);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }    // the client area, in logical pixels
  int Height() const { return FHeight; }
  int ClientWidth() const { return FWidth; }  // the same as Width: no frame is counted
  int ClientHeight() const { return FHeight; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void SetWidth(int AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  void SetHeight(int AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  TRectF ClientRect() const { return {0, 0, float(FWidth), float(FHeight)}; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle AValue);  // before the window is shown
  TFormPosition Position() const { return FPosition; }
  void SetPosition(TFormPosition AValue) { FPosition = AValue; }
  // Off: the window never takes the keyboard (a drop-down that leaves it to its owner's
  // window); before the window is shown.
  bool AcceptsFocus() const { return FAcceptsFocus; }
  void SetAcceptsFocus(bool AValue) { FAcceptsFocus = AValue; }
  bool Visible() const { return FVisible; }
  void Show();
  void Hide();
  // Asks OnCloseQuery, then OnClose decides: hide (the default), free later, or nothing.
  // Closing the application's main form terminates the application.
  void Close();
  // The native id of the window (0 before it is shown).
  uintptr_t WindowId() const;
  // The window was painted at least once since it was last shown or resized.
  bool WindowPainted() const;
  // How many pictures of the form the window has put on the screen: one read back after the
  // count has grown since a change shows that change.
  int WindowPaints() const;

  TBrush& Fill() { return FFill; }
  TBounds& Padding() { return FPadding; }
  TStyleBook* StyleBook() const { return FStyleBook; }
  // Sends the style-changed message for this form.
  void SetStyleBook(TStyleBook* AValue);

  // ---- Painting
  // Paints the fill and the control tree on ACanvas (inside its scene), the client area at
  // the canvas's current origin.
  void PaintTo(TCanvas& ACanvas);
  void Invalidate();
  // The union of the parts waiting to be painted again (empty when none).
  TRectF UpdateRect() const { return FUpdateRect; }
  void Realign();

  // ---- Input, in client coordinates
  TControl* ObjectAtPoint(TPointF P);
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
  void MouseMove(TShiftState Shift, float X, float Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled);
  void MouseLeave();
  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
  void KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift);
  // A recognised gesture, to the control under its location (the captured one), then to
  // its parents, nearest first, until one handles it.
  void Gesture(const TGestureEventInfo& EventInfo);
  TControl* Focused() const { return FFocused; }
  TControl* Captured() const { return FCaptured; }
  TControl* Hovered() const { return FHovered; }
  // The control whose cursor shows: the hovered one, or its nearest parent with a cursor.
  TCursor CurrentCursor() const;
  // Moves the focus to the next (or previous) focusable tab stop, in tree order.
  void SelectNext(bool AForward);

  // ---- IScene
  TCanvas* GetCanvas() override { return FPaintCanvas; }
  void AddUpdateRect(const TRectF& ARect) override;
  TStyleBook* GetStyleBook() override { return FStyleBook; }
  float GetSceneScale() override;
  TControl* GetFocused() override { return FFocused; }
  void SetFocused(TControl* AControl) override;
  TControl* GetCaptured() override { return FCaptured; }
  void SetCaptured(TControl* AControl) override;
  void ObjectLeaving(TFmxObject* AObject) override;
  TPointF ClientToScreen(TPointF APoint) override;
  TPointF ScreenToClient(TPointF APoint) override;

  TNotifyEvent OnShow, OnHide, OnResize, OnActivate, OnDeactivate;
  std::function<void(TFmxObject* Sender, bool& CanClose)> OnCloseQuery;
  std::function<void(TFmxObject* Sender, TCloseAction& Action)> OnClose;
  TKeyEvent OnKeyDown, OnKeyUp;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TOnPaintEvent OnPaint;

 protected:
  void DoInsertObject(int AIndex, TFmxObject* AObject) override;
  void DoRemoveObject(TFmxObject* AObject) override;
  void ChildLayoutChanged() override { Realign(); }
  void ChildOrderChanged() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  virtual void Resize();

 private:
  friend class TQtFormWindow;
  void SetHovered(TControl* AControl);
  void OfferDialogKey(uint16_t& Key, TShiftState Shift);
  void WindowShown(bool AVisible);
  void WindowResized(int AWidth, int AHeight);
  void PaintWindow();
  void UpdateCursor();
  void UpdateHint();

  struct TImpl;
  std::unique_ptr<TImpl> F;
  std::string FCaption;
  int FLeft = 0, FTop = 0, FWidth = 640, FHeight = 480;
  TFormStyle FFormStyle = TFormStyle::Normal;
  TFormPosition FPosition = TFormPosition::Designed;
  bool FAcceptsFocus = true;
  bool FVisible = false;
  TBrush FFill{TBrushKind::Solid, TAlphaColors::White};
  TBounds FPadding;
  TStyleBook* FStyleBook = nullptr;
  TCanvas* FPaintCanvas = nullptr;
  TRectF FUpdateRect;
  TControl* FFocused = nullptr;
  TControl* FCaptured = nullptr;
  TControl* FHovered = nullptr;
  TPointF FMousePos;
  bool FRealigning = false;
};

class TForm : public TCustomForm {
  QUV_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};

}  // namespace fmx
