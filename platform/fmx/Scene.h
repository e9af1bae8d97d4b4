#pragma once
// IScene: what hosts a control tree (a form, or a bitmap scene) offers the controls in it.
#include "platform/fmx/Types.h"

namespace fmx {

class TCanvas;
class TControl;
class TFmxObject;
class TStyleBook;

class IScene {
 public:
  virtual ~IScene() = default;
  // The canvas being painted on, nullptr outside painting.
  virtual TCanvas* GetCanvas() = 0;
  // A part of the scene (in scene coordinates) must be painted again.
  virtual void AddUpdateRect(const TRectF& ARect) = 0;
  virtual TStyleBook* GetStyleBook() = 0;
  virtual float GetSceneScale() = 0;
  virtual TControl* GetFocused() = 0;
  // Moves the focus (nullptr: none); the old control's exit runs before the new one's enter.
  virtual void SetFocused(TControl* AControl) = 0;
  virtual TControl* GetCaptured() = 0;
  virtual void SetCaptured(TControl* AControl) = 0;
  // AObject leaves the scene (removed from the tree or freed): the scene drops every
  // reference it keeps to it.
  virtual void ObjectLeaving(TFmxObject* AObject) = 0;
  // Between the scene's coordinates and the screen's (logical pixels).
  virtual TPointF ClientToScreen(TPointF APoint) = 0;
  virtual TPointF ScreenToClient(TPointF APoint) = 0;
};

}  // namespace fmx
