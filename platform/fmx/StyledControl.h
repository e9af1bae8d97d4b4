#pragma once
// TStyledControl: a control that takes its look from a style object, found by name in the
// scene's style (the form's style book, else the active style), else in the built-in style
// (FallbackStyle.h). The name is StyleLookup, or
// by default the class name without its first letter followed by "style" ("ScrollBarstyle";
// names compare ignoring case). The found object stays in its style tree; the control keeps
// a link to it that is cleared when the object goes.
#include <string>

#include "platform/fmx/Controls.h"

namespace fmx {

class TStyledControl : public TControl {
  QUV_CLASS(TStyledControl, TControl)
 public:
  explicit TStyledControl(rtl::TComponent* AOwner);
  ~TStyledControl() override;

  const std::string& StyleLookup() const { return FStyleLookup; }
  void SetStyleLookup(const std::string& AValue);
  virtual std::string GetDefaultStyleLookupName() const;
  // The next ApplyStyleLookup looks the style object up again.
  void NeedStyleLookup();
  // Looks the style object up when needed and applies it (ApplyStyle); runs when the control
  // joins a scene, before it paints, and on a style change.
  void ApplyStyleLookup();
  TFmxObject* ResourceLink() const { return FResourceLink; }
  // A descendant of the linked style object by its StyleName.
  TFmxObject* FindStyleResource(std::string_view AStyleName) const;

  TNotifyEvent OnApplyStyleLookup;

 protected:
  // The style object for this control, or nullptr; the object is not owned by the caller.
  virtual TFmxObject* GetStyleObject();
  virtual void ApplyStyle() {}
  virtual void FreeStyle() {}
  // The scene's style changed and the style object was looked up again.
  virtual void DoStyleChanged() {}
  void SetNewScene(IScene* AScene) override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  void PrepareForPaint() override { ApplyStyleLookup(); }

 private:
  void Unlink();
  std::string FStyleLookup;
  TFmxObject* FResourceLink = nullptr;
  bool FNeedStyleLookup = true;
  int FStyleChangedId = 0;
};

}  // namespace fmx
