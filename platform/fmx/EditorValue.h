#pragma once
// The value of an in-place editor, as its owner (a grid's cell editing) reads and sets it
// without a type look-up: an editor with a text ("Text": edit, memo) or with a selected list
// item ("Selected": combo box). A control offers them through TFmxObject::TextValue and
// TFmxObject::SelectedValue.
#include <string>

namespace fmx {

class TListBoxItem;

class ITextValue {
 public:
  virtual ~ITextValue() = default;
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& AValue) = 0;
};

class ISelectedValue {
 public:
  virtual ~ISelectedValue() = default;
  // The selected item, nullptr when none is.
  virtual TListBoxItem* GetSelected() const = 0;
};

}  // namespace fmx
