#pragma once
// Styles: a style is a tree of objects found by their StyleName ("gridstyle", then its
// "background" child). A form may carry a style book; otherwise the style manager's active
// style applies. Changing either sends a TStyleChangedMessage through the message manager.
#include <functional>
#include <memory>
#include <string>

#include "platform/fmx/Controls.h"
#include "platform/fmx/FmxObject.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Messages.h"

namespace fmx {

class TCanvas;

// Describes a style; the style manager finds it among the style root's children.
class TStyleDescription : public TFmxObject {
  QUV_CLASS(TStyleDescription, TFmxObject)
 public:
  using TFmxObject::TFmxObject;
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& AValue) { FTitle = AValue; }
  const std::string& Author() const { return FAuthor; }
  void SetAuthor(const std::string& AValue) { FAuthor = AValue; }
  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string& AValue) { FVersion = AValue; }

 private:
  std::string FTitle, FAuthor, FVersion;
};

// A brush held in a style.
class TBrushObject : public TFmxObject {
  QUV_CLASS(TBrushObject, TFmxObject)
 public:
  using TFmxObject::TFmxObject;
  TBrush& Brush() { return FBrush; }

 private:
  TBrush FBrush{TBrushKind::Solid, TAlphaColors::White};
};

// A colour held in a style.
class TColorObject : public TFmxObject {
  QUV_CLASS(TColorObject, TFmxObject)
 public:
  using TFmxObject::TFmxObject;
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }

 private:
  TAlphaColor FColor = TAlphaColors::Black;
};

// A font held in a style.
class TFontObject : public TFmxObject {
  QUV_CLASS(TFontObject, TFmxObject)
 public:
  using TFmxObject::TFmxObject;
  TFont& Font() { return FFont; }

 private:
  TFont FFont;
};

// A drawable element of a style: paints its source picture (when it has one) and its
// children over it.
class TStyleObject : public TControl {
  QUV_CLASS(TStyleObject, TControl)
 public:
  // Draws the picture so that it fills ARect at AOpacity.
  using TSourcePicture = std::function<void(TCanvas& ACanvas, const TRectF& ARect, float AOpacity)>;
  explicit TStyleObject(rtl::TComponent* AOwner) : TControl(AOwner) {}
  // Paints the object so that its local rectangle fills ARect, at AOpacity.
  void DrawToCanvas(TCanvas& ACanvas, const TRectF& ARect, float AOpacity);
  bool HasSource() const { return bool(FSource); }
  void SetSource(TSourcePicture AValue);
  // Without its picture the object is transparent but for its children.
  void ClearSource() { SetSource(nullptr); }

 protected:
  void Paint() override;

 private:
  TSourcePicture FSource;
};

class TButtonStyleObject : public TStyleObject {
  QUV_CLASS(TButtonStyleObject, TStyleObject)
 public:
  using TStyleObject::TStyleObject;
};

class TStyleBook : public TFmxObject {
  QUV_CLASS(TStyleBook, TFmxObject)
 public:
  explicit TStyleBook(rtl::TComponent* AOwner);
  ~TStyleBook() override;
  // The root of the book's style tree; its children are the style resources.
  TFmxObject* Style() const { return FStyle.get(); }
  // Replaces the style tree and tells the scenes that use the book.
  void SetStyle(std::unique_ptr<TFmxObject> AStyle);
  // The tree was changed in place: tells the scenes that use the book.
  void StyleChanged();

 private:
  std::unique_ptr<TFmxObject> FStyle;
};

class TStyleChangedMessage : public TMessage {
  QUV_CLASS(TStyleChangedMessage, TMessage)
 public:
  // Scene nullptr: every scene (the active style changed).
  TStyleChangedMessage(IScene* AScene, TStyleBook* AStyleBook) : FScene(AScene), FStyleBook(AStyleBook) {}
  IScene* Scene() const { return FScene; }
  TStyleBook* StyleBook() const { return FStyleBook; }

 private:
  IScene* FScene;
  TStyleBook* FStyleBook;
};

class TStyleManager {
 public:
  // The active style; AScene is accepted for the framework's signature (one style for all).
  static TFmxObject* ActiveStyle(IScene* AScene = nullptr);
  // The style of a scene: its style book's when it has one, else the active style.
  static TFmxObject* StyleForScene(IScene* AScene);
  // Replaces the active style (nullptr: none) and tells every scene.
  static void SetStyle(std::unique_ptr<TFmxObject> AStyle);
  // The description among the style's children, nullptr when it has none.
  static TStyleDescription* FindStyleDescriptor(const TFmxObject* AStyle);
};

}  // namespace fmx
