// The elements of the tree view's picture: rows with their fills, tree lines, check boxes,
// icons, expand signs and texts, the node column backgrounds and separators, the header cells,
// the empty spaces beside the header rows and the border lines. Part of the unit
// FMX.QUVTreeView.
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "controls/FMX.QUVHTMLEngine.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

// Int truncates toward zero and Round rounds to the nearest whole number. Together they snap
// coordinates: a value is truncated and then moved by half a pixel, so a one-pixel line covers
// exactly one pixel column. For example, x 10.7 becomes 10.5.
float Int(double AValue) { return float(std::trunc(AValue)); }
float Round(double AValue) { return float(std::nearbyint(AValue)); }

// These checks make the plain casts in ToTextAlign and ToTrimming valid, because the tree's values
// share their numbers with the framework's. Reordering either enumeration stops the build instead
// of drawing with the wrong alignment or trimming.
static_assert(int(tvtaCenter) == int(fmx::TTextAlign::Center) && int(tvtaLeading) == int(fmx::TTextAlign::Leading) &&
              int(tvtaTrailing) == int(fmx::TTextAlign::Trailing));
static_assert(int(tvttNone) == int(fmx::TTextTrimming::None) &&
              int(tvttCharacter) == int(fmx::TTextTrimming::Character) &&
              int(tvttWord) == int(fmx::TTextTrimming::Word));
fmx::TTextAlign ToTextAlign(TQUVFMXTreeViewTextAlign AAlign) { return static_cast<fmx::TTextAlign>(AAlign); }
fmx::TTextTrimming ToTrimming(TQUVFMXTreeViewTextTrimming ATrimming) {
  return static_cast<fmx::TTextTrimming>(ATrimming);
}

// A bitmap counts as drawable only when it exists and is not empty. Checks, icons and expand signs
// are skipped otherwise.
bool HasPixels(const fmx::TBitmap* ABitmap) { return ABitmap && !ABitmap->IsEmpty(); }

// This is the source rectangle over the bitmap's full pixel size, so DrawBitmap scales the whole
// picture into the target rectangle.
fmx::TRectF Whole(const fmx::TBitmap& ABitmap) { return {0, 0, float(ABitmap.Width()), float(ABitmap.Height())}; }

// The start of a box of size ASize centred in [AStart, AStart + ALength).
double Centred(double AStart, double ALength, double ASize) { return (ALength - ASize) / 2 + AStart; }

}  // namespace

// Bundles what differs between column and group header cells, so that DrawHeaderCell draws both.
// It holds the item's own look or null, the shared appearance, the header row, and callbacks that
// forward to the column or group events.
struct TQUVFMXTreeView::THeaderCell {
  TQUVFMXTreeViewHeaderItem* Own;  // the item when it has its own look
  TQUVFMXTreeViewHeaderAppearance* Appearance;
  // True for the top header row and false for the bottom one. It picks the Top or Bottom stroke,
  // fill, font and colour, and the angle of vertical text.
  bool Top;
  // Receives the cell rectangle and two flags that start true. The handler can cancel the whole
  // cell, or skip only the default fill and frame.
  std::function<void(const fmx::TRectF&, bool&, bool&)> Before;
  std::function<void(const fmx::TRectF&)> After;
  // The text and its layout: word wrap, trimming, horizontal and vertical alignment.
  std::function<void(std::string&, bool&, TQUVFMXTreeViewTextTrimming&, TQUVFMXTreeViewTextAlign&,
                     TQUVFMXTreeViewTextAlign&)>
      Text;
  // May clear the flag to skip the text. AfterText runs only when the text was drawn.
  std::function<void(const fmx::TRectF&, const std::string&, bool&)> BeforeText;
  std::function<void(const fmx::TRectF&, const std::string&)> AfterText;
};

// ---- Rows

fmx::TBitmap* TQUVFMXTreeView::CheckPicture(TQUVFMXTreeViewNodeCheckType ACheckType, bool AChecked) {
  // Made on first need: a tree whose style brings its own style object has none yet.
  if (ACheckType == tvntCheckBox) {
    // If either bitmap is missing, the pair is created again.
    if (!FCheckedChk || !FUnCheckedChk) CreateCheckBoxBitmaps();
    return AChecked ? FCheckedChk.get() : FUnCheckedChk.get();
  }
  // Any check type other than tvntCheckBox falls through to the radio button pictures. DrawNode
  // calls this only for types other than tvntNone.
  if (!FCheckedRd || !FUnCheckedRd) CreateRadioButtonBitmaps();
  return AChecked ? FCheckedRd.get() : FUnCheckedRd.get();
}

// Draws one row. It first picks fill and stroke by the enabled, selected and extended state, and
// lets the colour events replace the fill colour. It then draws the row background and focus
// frame. For each column it draws tree lines, check picture, icon, expand sign and text. Each
// piece is wrapped in a before/after event pair and its own saved canvas state.
void TQUVFMXTreeView::DrawNode(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewVirtualNode* ANode) {
  if (!ANode) return;
  TQUVFMXTreeViewNodesAppearance& a = *NodesAppearance();
  const float opacity = AbsoluteOpacity();
  // Restored at the end so that the fills, strokes and fonts set for this row and its columns do
  // not reach the next item drawn.
  TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
  bool enabled = true, extended = false;
  DoIsNodeEnabled(ANode, enabled);
  DoIsNodeExtended(ANode, extended);
  const bool selected = IsVirtualNodeSelected(ANode);

  fmx::TAlphaColor color;
  if (enabled && selected) {
    ACanvas.Fill() = extended ? a.ExtendedSelectedFill() : a.SelectedFill();
    ACanvas.Stroke() = extended ? a.ExtendedSelectedStroke() : a.SelectedStroke();
    color = ACanvas.Fill().Color();
    DoGetNodeSelectedColor(ANode, color);
  } else if (enabled) {
    ACanvas.Fill() = extended ? a.ExtendedFill() : a.Fill();
    ACanvas.Stroke() = extended ? a.ExtendedStroke() : a.Stroke();
    color = ACanvas.Fill().Color();
    DoGetNodeColor(ANode, color);
  } else {
    ACanvas.Fill() = extended ? a.ExtendedDisabledFill() : a.DisabledFill();
    ACanvas.Stroke() = extended ? a.ExtendedDisabledStroke() : a.DisabledStroke();
    color = ACanvas.Fill().Color();
    DoGetNodeDisabledColor(ANode, color);
  }
  // The event can change only the colour: the brush kind from the appearance stays, and the chosen
  // colour overwrites the fill's own colour.
  ACanvas.Fill().SetColor(color);
  FixStroke(ACanvas);

  // Both flags start true. Clearing allow skips the row entirely, including its cells and
  // DoAfterDrawNode. Clearing defaultDraw keeps the cells but skips the background and the focus
  // frame.
  bool allow = true, defaultDraw = true;
  DoBeforeDrawNode(ACanvas, ARect, ANode, allow, defaultDraw);
  if (!allow) return;
  if (defaultDraw) {
    fmx::TRectF r = ARect;
    // Only a selected, non-extended row moves the left edge of its fill. tsaFull starts it at x
    // 1.5 whatever ARect's left is. tsaFromText starts it at the first column's text, leaving the
    // area left of that text unfilled.
    if (selected && !extended) {
      if (a.SelectionArea() == tsaFull)
        r.Left = 1.5f;
      else if (a.SelectionArea() == tsaFromText && !ANode->TextRects().empty())
        r.Left = ANode->TextRects()[0].Left;
    }
    ACanvas.FillRect(r, 0, 0, fmx::AllCorners, opacity);
    ACanvas.DrawRect(r, 0, 0, fmx::AllCorners, opacity);
    // The dotted grey frame is drawn 2 pixels inside the fill. It uses its own saved state so that
    // the dash and the colour do not carry over to the cells.
    if (ANode == FFocusedNode && IsFocused() && a.ShowFocus()) {
      TQUVFMXTreeViewCanvasState focus = SaveStateEx(ACanvas);
      ACanvas.Stroke().SetKind(fmx::TBrushKind::Solid);
      ACanvas.Stroke().SetColor(0xFF808080);
      ACanvas.Stroke().SetDash(fmx::TStrokeDash::Dot);
      InflateRectEx(r, -2, -2);
      ACanvas.DrawRect(r, 0, 0, fmx::AllCorners, opacity);
      RestoreStateEx(focus, ACanvas);
    }
  }

  // An extended node shows one text across the row, so at most column 0 is drawn, and none when
  // there are no columns.
  const int count = extended ? std::min(ColumnCount(), 1) : ColumnCount();
  for (int c = 0; c < count; ++c) {
    const size_t i = static_cast<size_t>(c);
    TQUVFMXTreeViewColumn* column = c < Columns()->Count() ? Columns()->GetItem(c) : nullptr;
    const bool ownLook = column && !column->UseDefaultAppearance();
    // Tree lines and the expand sign appear only in the expand column. This needs a positive
    // expand width and an expand rectangle from the layout for that column.
    const bool expandColumn = c == a.ExpandColumn() && a.ExpandWidth() > 0 && i < ANode->ExpandRects().size();
    // The lines are drawn before the width check below, so they still show when the expand column
    // has zero width.
    if (a.ShowLines() && expandColumn) DrawTreeLines(ACanvas, ARect, ANode, ANode->ExpandRects()[i]);
    ACanvas.Font() = extended ? a.ExtendedFont() : ownLook ? column->Font() : a.Font();
    // A column of zero or negative width skips its cell. An extended node is drawn anyway, since
    // it is not split by columns.
    if (GetColWidths(c) <= 0 && !extended) continue;

    fmx::TAlphaColor textColor;
    if (enabled && selected) {
      textColor = extended ? a.ExtendedSelectedFontColor() : a.SelectedFontColor();
      DoGetNodeSelectedTextColor(ANode, c, textColor);
    } else if (enabled) {
      // A column's own font colour applies only to enabled, unselected, non-extended cells.
      // Selected and disabled cells take the appearance's colours before their event.
      textColor = ownLook && !extended ? column->FontColor() : extended ? a.ExtendedFontColor() : a.FontColor();
      DoGetNodeTextColor(ANode, c, textColor);
    } else {
      textColor = extended ? a.ExtendedDisabledFontColor() : a.DisabledFontColor();
      DoGetNodeDisabledTextColor(ANode, c, textColor);
    }
    ACanvas.Fill().SetColor(textColor);
    // A cell's pictures stay inside it, as its text does, when its column is narrower than they are.
    const fmx::TRectF cell = i < ANode->TextRects().size() && i < ANode->ExpandRects().size()
                                 ? fmx::TRectF(ANode->ExpandRects()[i].Left, ARect.Top, ANode->TextRects()[i].Right,
                                               ARect.Bottom)
                                 : ARect;

    // Check pictures and icons are clipped to the cell on a saved state, which is restored
    // afterwards, so the clip does not narrow later parts of the row.
    if (i < ANode->CheckRects().size() && i < ANode->CheckStates().size()) {
      TQUVFMXTreeViewNodeCheckType type = tvntNone;
      DoGetNodeCheckType(ANode, c, type);
      bool checked = ANode->CheckStates()[i];
      // The stored check state is only a default. A cell whose type event reports tvntNone never
      // asks DoIsNodeChecked and draws no picture.
      if (type != tvntNone) DoIsNodeChecked(ANode, c, checked);
      if (fmx::TBitmap* picture = type != tvntNone ? CheckPicture(type, checked) : nullptr; HasPixels(picture)) {
        const fmx::TRectF r = ANode->CheckRects()[i];
        TQUVFMXTreeViewCanvasState check = SaveStateEx(ACanvas);
        IntersectClipRectEx(ACanvas, check, cell);
        bool drawCheck = true;
        DoBeforeDrawNodeCheck(ACanvas, r, c, ANode, picture, drawCheck);
        if (drawCheck) {
          ACanvas.DrawBitmap(*picture, Whole(*picture), r, opacity);
          DoAfterDrawNodeCheck(ACanvas, r, c, ANode, picture);
        }
        RestoreStateEx(check, ACanvas);
      }
    }

    if (i < ANode->BitmapRects().size()) {
      // On a scaled screen the large icon when there is one, else the small one the layout
      // measured.
      fmx::TBitmap* icon = nullptr;
      // The large icon is asked for only on a Retina screen. If it is absent or empty, a second
      // request asks for the small one. The icon is reset to null first, so a pointer left from
      // the first request is not taken as the answer.
      if (IsRetina()) DoGetNodeIcon(ANode, c, true, icon);
      if (!HasPixels(icon)) {
        icon = nullptr;
        DoGetNodeIcon(ANode, c, false, icon);
      }
      if (HasPixels(icon)) {
        const fmx::TRectF r = ANode->BitmapRects()[i];
        TQUVFMXTreeViewCanvasState iconState = SaveStateEx(ACanvas);
        IntersectClipRectEx(ACanvas, iconState, cell);
        bool drawIcon = true;
        DoBeforeDrawNodeIcon(ACanvas, r, c, ANode, icon, drawIcon);
        if (drawIcon) {
          ACanvas.DrawBitmap(*icon, Whole(*icon), r, opacity);
          DoAfterDrawNodeIcon(ACanvas, r, c, ANode, icon);
        }
        RestoreStateEx(iconState, ACanvas);
      }
    }

    // Only a node with children gets a sign, and an expanded node shows the collapse picture.
    if (expandColumn && ANode->Children() > 0) {
      const bool expanded = ANode->Expanded();
      fmx::TBitmap* picture = expanded ? &a.CollapseNodeIcon() : &a.ExpandNodeIcon();
      bool large = false;
      if (IsRetina()) {
        fmx::TBitmap* l = expanded ? &a.CollapseNodeIconLarge() : &a.ExpandNodeIconLarge();
        // The large picture is used only when it has pixels. It is then drawn at half its pixel
        // size, so a 32x32 large sign fills the same 16x16 box as a 16x16 small one.
        if (HasPixels(l)) picture = l, large = true;
      }
      const fmx::TRectF e = ANode->ExpandRects()[i];
      TQUVFMXTreeViewCanvasState expand = SaveStateEx(ACanvas);
      IntersectClipRectEx(ACanvas, expand, cell);
      bool drawExpand = true;
      DoBeforeDrawNodeExpand(ACanvas, e, c, ANode, picture, drawExpand);
      if (drawExpand) {
        const double bw = large ? picture->Width() / 2.0 : picture->Width();
        const double bh = large ? picture->Height() / 2.0 : picture->Height();
        // The sign is centred in the expand rectangle and truncated to whole pixels. For example,
        // a 9-pixel sign in a 20-wide rectangle starting at 100 lands at x 105, which is 105.5
        // truncated.
        const float x = Int(Centred(e.Left, e.Width(), bw)), y = Int(Centred(e.Top, e.Height(), bh));
        // The after event runs even when the picture is empty, so a handler can draw a sign of its
        // own.
        if (HasPixels(picture))
          ACanvas.DrawBitmap(*picture, Whole(*picture), {x, y, float(x + bw), float(y + bh)}, opacity);
        DoAfterDrawNodeExpand(ACanvas, e, c, ANode, picture);
      }
      RestoreStateEx(expand, ACanvas);
    }

    if (i < ANode->TextRects().size()) {
      fmx::TRectF r = ANode->TextRects()[i];
      // The text box loses 2 pixels at the top and 2 at the bottom.
      r.Top += 2;
      r.Bottom -= 2;
      // Without a column the text is leading, centred, unwrapped and untrimmed. The node events
      // may then override each of these settings.
      TQUVFMXTreeViewTextAlign h = column ? column->HorizontalTextAlign() : tvtaLeading;
      TQUVFMXTreeViewTextAlign v = column ? column->VerticalTextAlign() : tvtaCenter;
      bool wrap = column && column->WordWrapping();
      TQUVFMXTreeViewTextTrimming trimming = column ? column->Trimming() : tvttNone;
      DoGetNodeTrimming(ANode, c, trimming);
      DoGetNodeWordWrapping(ANode, c, wrap);
      DoGetNodeHorizontalTextAlign(ANode, c, h);
      DoGetNodeVerticalTextAlign(ANode, c, v);
      // FCellText is reused for every cell, keeping its capacity. It is cleared so that
      // DoGetNodeText starts from an empty string.
      std::string& text = FCellText;
      text.clear();
      DoGetNodeText(ANode, c, tntmDrawing, text);
      TQUVFMXTreeViewCanvasState textState = SaveStateEx(ACanvas);
      bool drawText = true;
      DoBeforeDrawNodeText(ACanvas, r, c, ANode, text, drawText);
      if (drawText) {
        // The open editor covers the cell it edits.
        const bool edited = FInplaceEditorActive && ANode == FUpdateNode && c == FUpdateNodeColumn;
        std::string anchor;
        // Mark-up is allowed and no anchor test is made, so anchor is only a required output here.
        if (!edited) DrawText(ACanvas, r, text, h, v, wrap, trimming, 0, true, false, -1, -1, -1, -1, anchor);
        // This runs for the edited cell too, although its text was not drawn.
        DoAfterDrawNodeText(ACanvas, r, c, ANode, text);
      }
      RestoreStateEx(textState, ACanvas);
    }
  }
  DoAfterDrawNode(ACanvas, ARect, ANode);
  RestoreStateEx(state, ACanvas);
}

// Draws the connector lines of one row in the expand column. These are a short stub from the
// expand sign's centre, a vertical line for the node and for each ancestor that has later
// siblings, and the line joining the roots. Coordinates are truncated and offset by 0.5 so that
// each line covers one pixel.
void TQUVFMXTreeView::DrawTreeLines(fmx::TCanvas& ACanvas, const fmx::TRectF& ARow, TQUVFMXTreeViewVirtualNode* ANode,
                                    const fmx::TRectF& AExpand) {
  TQUVFMXTreeViewNodesAppearance& a = *NodesAppearance();
  const float opacity = AbsoluteOpacity();
  TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
  ACanvas.Stroke() = a.LineStroke();
  // x0 is the centre of the expand area, and each ancestor's line lies one LevelIndent further
  // left. With an expand left of 40, a width of 16 and an indent of 20, the node's line is at x 48
  // and its parent's at 28.
  const double indent = a.LevelIndent(), x0 = AExpand.Left + a.ExpandWidth() / 2;
  const double mid = ARow.Top + ARow.Height() / 2;
  const float top = Int(ARow.Top) + 0.5f, bottom = Int(ARow.Bottom) - 0.5f;
  const float aboveMid = Int(mid) - 0.5f, belowMid = Int(mid) + 0.5f;
  auto vertical = [&](double AX, float AY1, float AY2) {
    ACanvas.DrawLine({Int(AX) + 0.5f, AY1}, {Int(AX) + 0.5f, AY2}, opacity);
  };
  // The stub runs just below the row's middle, from the centre to half an indent right.
  ACanvas.DrawLine({Int(x0) + 0.5f, belowMid}, {Int(x0 + indent / 2) + 0.5f, belowMid}, opacity);

  // The lines of the node and of its ancestors to their next siblings.
  if (VisibleNodeCount() > 1) {
    double x = x0;
    TQUVFMXTreeViewVirtualNode* child = ANode;
    // child climbs together with p, so at each step child is the ancestor directly under p, and x
    // moves one indent left.
    for (TQUVFMXTreeViewVirtualNode* p = ANode->GetParent(); p; child = p, p = p->GetParent(), x -= indent) {
      // A child is the last one when its index reaches Children() - 1. The node's own line then
      // stops at the middle and forms an elbow. A last ancestor draws nothing, since no sibling
      // follows below it.
      const bool last = child->Index() >= p->Children() - 1;
      if (child == ANode)
        vertical(x, top, last ? aboveMid : bottom);
      else if (!last)
        vertical(x, top, bottom);
    }
  }

  // The line between roots.
  const int count = NodeStructureCount();
  // The count minus the node's subtree gives the rows outside it; with none left, there is no
  // other root to join. For example, a single root with 4 descendants in a count of 5 returns
  // here, since 5 - 4 - 1 = 0.
  if (count - ANode->TotalChildren() - 1 <= 0) return;
  // For a root, count - TotalChildren equal to Row() + 1 means its subtree ends at the last row,
  // so it is the final root and its line stops at the middle. For example, count 10 with a root at
  // row 6 holding 3 children gives 7 = 7. Row 0 starts its line at the middle, and any other root
  // spans the full row.
  if (!ANode->GetParent()) {
    if (count - ANode->TotalChildren() == ANode->Row() + 1)
      vertical(x0, top, aboveMid);
    else if (ANode->Row() != 0)
      vertical(x0, top, bottom);
    else
      vertical(x0, belowMid, bottom);
    return;
  }
  // For a deeper node, the root's line is continued one indent left per level. It is drawn only
  // while rows remain after the root's subtree, that is, while another root follows.
  double x = x0;
  TQUVFMXTreeViewVirtualNode* root = ANode;
  for (TQUVFMXTreeViewVirtualNode* p = ANode->GetParent(); p; p = p->GetParent()) {
    x -= indent;
    root = p;
  }
  if (root->Row() < count - root->TotalChildren() - 1) vertical(x, top, bottom);
}

// ---- Node columns

void TQUVFMXTreeView::DrawNodeColumns(fmx::TCanvas& ACanvas) {
  const float opacity = AbsoluteOpacity();
  // Positions are shifted by the truncated horizontal scroll, so the columns move with the content
  // in whole pixels.
  const double hp = Int(GetHorizontalScrollPosition());
  auto left = [&](int AColumn) { return Int(GetColPos(AColumn)) - hp; };
  auto right = [&](int AColumn) { return left(AColumn) + Int(GetColWidths(AColumn)); };

  // The frames of the inner columns form the separators.
  const fmx::TStrokeBrush& separator = ColumnStroke();
  // A transparent colour or a brush kind of None skips the separators and their events.
  if (separator.Color() != 0x00000000 && separator.Kind() != fmx::TBrushKind::None) {
    const fmx::TRectF content = GetContentRect();
    // Only the inner columns, 1 to ColumnCount() - 2, get a frame, so with fewer than three
    // columns none is drawn.
    for (int c = 1; c < ColumnCount() - 1; ++c) {
      ACanvas.Stroke() = separator;
      TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
      const fmx::TRectF r{Int(left(c)) + 0.5f, Int(content.Top) + 0.5f, Int(right(c)) + 0.5f,
                          Int(content.Bottom) - 0.5f};
      bool allow = true, defaultDraw = true;
      DoBeforeDrawColumn(ACanvas, r, c, allow, defaultDraw);
      if (allow) {
        if (defaultDraw) ACanvas.DrawRect(r, 0, 0, fmx::AllCorners, opacity);
        DoAfterDrawColumn(ACanvas, r, c);
      }
      RestoreStateEx(state, ACanvas);
    }
  }

  // Column backgrounds are drawn only when the tree has nodes, and they are bounded by the content
  // clip rectangle.
  if (NodeStructureCount() == 0) return;
  const fmx::TRectF clip = GetContentClipRect();
  for (int c = 0; c < ColumnCount(); ++c) {
    TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
    ACanvas.Fill().SetKind(fmx::TBrushKind::None);
    ACanvas.Stroke() = NodesAppearance()->ColumnStroke();
    TQUVFMXTreeViewColumn* column = c < Columns()->Count() ? Columns()->GetItem(c) : nullptr;
    // Without its own look, a column gets no fill and only the nodes appearance's column stroke.
    if (column && !column->UseDefaultAppearance()) {
      ACanvas.Stroke() = column->Stroke();
      ACanvas.Fill() = column->Fill();
    }
    FixStroke(ACanvas);
    // The left edge starts one pixel in, and only the top, bottom and right sides are stroked.
    // Each column's right side therefore serves as its border with the next column.
    const fmx::TRectF r{Int(left(c)) + 1, Int(clip.Top) + 0.5f, Int(right(c)) + 0.5f, Int(clip.Bottom) - 0.5f};
    bool allow = true, defaultDraw = true;
    DoBeforeDrawNodeColumn(ACanvas, r, c, allow, defaultDraw);
    if (allow) {
      if (defaultDraw) {
        ACanvas.FillRect(r, 0, 0, fmx::AllCorners, opacity);
        ACanvas.DrawRectSides(r, 0, 0, fmx::AllCorners, opacity,
                              {fmx::TSide::Top, fmx::TSide::Bottom, fmx::TSide::Right});
      }
      DoAfterDrawNodeColumn(ACanvas, r, c);
    }
    RestoreStateEx(state, ACanvas);
  }
}

// ---- Header cells

void TQUVFMXTreeView::DrawHeaderCell(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, const THeaderCell& ACell) {
  // A null Own means the shared appearance supplies the stroke, fill, font and colour of the row.
  TQUVFMXTreeViewHeaderItem* own = ACell.Own;
  TQUVFMXTreeViewHeaderAppearance& a = *ACell.Appearance;
  const bool top = ACell.Top;
  TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
  ACanvas.Stroke() = own ? (top ? own->TopStroke() : own->BottomStroke()) : (top ? a.TopStroke() : a.BottomStroke());
  ACanvas.Fill() = own ? (top ? own->TopFill() : own->BottomFill()) : (top ? a.TopFill() : a.BottomFill());
  FixStroke(ACanvas);
  bool allow = true, defaultDraw = true;
  // Clearing allow skips the text and After as well. Clearing only the default flag still draws
  // the text.
  ACell.Before(ARect, allow, defaultDraw);
  if (allow) {
    if (defaultDraw) {
      ACanvas.FillRect(ARect, 0, 0, fmx::AllCorners, AbsoluteOpacity());
      ACanvas.DrawRect(ARect, 0, 0, fmx::AllCorners, AbsoluteOpacity());
    }
    // The text colour is placed in the fill, from which DrawText takes it. The saved state brings
    // the cell's own fill back before After runs.
    TQUVFMXTreeViewCanvasState textState = SaveStateEx(ACanvas);
    ACanvas.Fill().SetColor(own ? (top ? own->TopFontColor() : own->BottomFontColor())
                                : (top ? a.TopFontColor() : a.BottomFontColor()));
    ACanvas.Font() = own ? (top ? own->TopFont() : own->BottomFont()) : (top ? a.TopFont() : a.BottomFont());
    std::string text;
    bool wrap = false;
    TQUVFMXTreeViewTextTrimming trimming = tvttNone;
    TQUVFMXTreeViewTextAlign h = tvtaLeading, v = tvtaCenter;
    ACell.Text(text, wrap, trimming, h, v);
    fmx::TRectF r = ARect;
    // The text sits 2 pixels inside the cell on every side.
    InflateRectEx(r, -2, -2);
    bool drawText = true;
    ACell.BeforeText(r, text, drawText);
    if (drawText) {
      // The top row turns the text by -90 degrees and the bottom row by 90 degrees. Both come from
      // the shared appearance, even when the item has its own look.
      const float angle = top && a.TopVerticalText() ? -90.0f : !top && a.BottomVerticalText() ? 90.0f : 0.0f;
      std::string anchor;
      DrawText(ACanvas, r, text, h, v, wrap, trimming, angle, true, false, -1, -1, -1, -1, anchor);
      ACell.AfterText(r, text);
    }
    RestoreStateEx(textState, ACanvas);
    ACell.After(ARect);
  }
  RestoreStateEx(state, ACanvas);
}

// Builds a THeaderCell for a column header. The lambdas capture by reference, which holds because
// DrawHeaderCell runs them before this method returns.
void TQUVFMXTreeView::DrawColumn(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                                 int AColumn) {
  // An index outside the collection still draws, using the shared appearance and the default text
  // layout.
  TQUVFMXTreeViewColumn* column = AColumn >= 0 && AColumn < Columns()->Count() ? Columns()->GetItem(AColumn) : nullptr;
  THeaderCell cell{
      column && !column->UseDefaultAppearance() ? column : nullptr,
      ColumnsAppearance(),
      AKind == ikColumnTop,
      [&](const fmx::TRectF& R, bool& AAllow, bool& ADefault) {
        DoBeforeDrawColumnHeader(ACanvas, R, AColumn, AKind, AAllow, ADefault);
      },
      [&](const fmx::TRectF& R) { DoAfterDrawColumnHeader(ACanvas, R, AColumn, AKind); },
      [&](std::string& AText, bool& AWrap, TQUVFMXTreeViewTextTrimming& ATrimming, TQUVFMXTreeViewTextAlign& AH,
          TQUVFMXTreeViewTextAlign& AV) {
        // GetColumnText gives the default text, which DoGetColumnText may replace. The column's
        // layout settings then override the defaults, and the events have the last word.
        GetColumnText(AColumn, AText);
        DoGetColumnText(AColumn, AKind, AText);
        if (column) {
          AH = column->HorizontalTextAlign();
          AV = column->VerticalTextAlign();
          AWrap = column->WordWrapping();
          ATrimming = column->Trimming();
        }
        DoGetColumnTrimming(AColumn, AKind, ATrimming);
        DoGetColumnWordWrapping(AColumn, AKind, AWrap);
        DoGetColumnHorizontalTextAlign(AColumn, AKind, AH);
        DoGetColumnVerticalTextAlign(AColumn, AKind, AV);
      },
      [&](const fmx::TRectF& R, const std::string& AText, bool& AAllow) {
        DoBeforeDrawColumnText(ACanvas, R, AColumn, AKind, AText, AAllow);
      },
      [&](const fmx::TRectF& R, const std::string& AText) { DoAfterDrawColumnText(ACanvas, R, AColumn, AKind, AText); }};
  DrawHeaderCell(ACanvas, ARect, cell);
}

// Works like DrawColumn for a group cell. The span from AStartColumn to AEndColumn is passed on to
// every event.
void TQUVFMXTreeView::DrawGroup(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, TQUVFMXTreeViewCacheItemKind AKind,
                                int AGroup, int AStartColumn, int AEndColumn) {
  TQUVFMXTreeViewGroup* group = AGroup >= 0 && AGroup < Groups()->Count() ? Groups()->GetItem(AGroup) : nullptr;
  TQUVFMXTreeViewGroupsAppearance& a = *GroupsAppearance();
  const bool top = AKind == ikGroupTop;
  THeaderCell cell{
      group && !group->UseDefaultAppearance() ? group : nullptr,
      &a,
      top,
      [&](const fmx::TRectF& R, bool& AAllow, bool& ADefault) {
        DoBeforeDrawGroup(ACanvas, R, AGroup, AStartColumn, AEndColumn, AKind, AAllow, ADefault);
      },
      [&](const fmx::TRectF& R) { DoAfterDrawGroup(ACanvas, R, AGroup, AStartColumn, AEndColumn, AKind); },
      [&](std::string& AText, bool&, TQUVFMXTreeViewTextTrimming&, TQUVFMXTreeViewTextAlign& AH,
          TQUVFMXTreeViewTextAlign& AV) {
        GetGroupText(AGroup, AText);
        DoGetGroupText(AGroup, AKind, AText);
        // Alignment comes from the groups appearance for the row, not from the group item. Wrap
        // and trimming keep their defaults.
        AH = top ? a.TopHorizontalTextAlign() : a.BottomHorizontalTextAlign();
        AV = top ? a.TopVerticalTextAlign() : a.BottomVerticalTextAlign();
      },
      [&](const fmx::TRectF& R, const std::string& AText, bool& AAllow) {
        DoBeforeDrawGroupText(ACanvas, R, AGroup, AStartColumn, AEndColumn, AKind, AText, AAllow);
      },
      [&](const fmx::TRectF& R, const std::string& AText) {
        DoAfterDrawGroupText(ACanvas, R, AGroup, AStartColumn, AEndColumn, AKind, AText);
      }};
  DrawHeaderCell(ACanvas, ARect, cell);
}

// ---- Empty spaces and borders

void TQUVFMXTreeView::DrawEmptySpaces(fmx::TCanvas& ACanvas) {
  if (StretchScrollBars()) return;
  const float opacity = AbsoluteOpacity();
  // Draws one rectangle with the given fill and stroke between a before and an after event. A
  // cleared allow flag skips both the drawing and AAfter.
  auto space = [&](const fmx::TRectF& R, const fmx::TBrush& AFill, const fmx::TStrokeBrush& AStroke,
                   const std::function<void(bool&, bool&)>& ABefore, const std::function<void()>& AAfter) {
    TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
    ACanvas.Fill() = AFill;
    ACanvas.Stroke() = AStroke;
    bool allow = true, defaultDraw = true;
    ABefore(allow, defaultDraw);
    if (allow) {
      if (defaultDraw) {
        ACanvas.FillRect(R, 0, 0, fmx::AllCorners, opacity);
        ACanvas.DrawRect(R, 0, 0, fmx::AllCorners, opacity);
      }
      AAfter();
    }
    RestoreStateEx(state, ACanvas);
  };
  auto column = [&](const fmx::TRectF& R, bool ATop) {
    TQUVFMXTreeViewColumnsAppearance& a = *ColumnsAppearance();
    const TQUVFMXTreeViewColumnEmptySpace kind = ATop ? tcesTopRight : tcesBottomRight;
    space(R, ATop ? a.TopFill() : a.BottomFill(), ATop ? a.TopStroke() : a.BottomStroke(),
          [&](bool& AAllow, bool& ADefault) { DoBeforeDrawColumnEmptySpace(ACanvas, R, kind, AAllow, ADefault); },
          [&] { DoAfterDrawColumnEmptySpace(ACanvas, R, kind); });
  };
  auto group = [&](const fmx::TRectF& R, bool ATop) {
    TQUVFMXTreeViewGroupsAppearance& a = *GroupsAppearance();
    const TQUVFMXTreeViewGroupEmptySpace kind = ATop ? tgesTopRight : tgesBottomRight;
    space(R, ATop ? a.TopFill() : a.BottomFill(), ATop ? a.TopStroke() : a.BottomStroke(),
          [&](bool& AAllow, bool& ADefault) { DoBeforeDrawGroupEmptySpace(ACanvas, R, kind, AAllow, ADefault); },
          [&] { DoAfterDrawGroupEmptySpace(ACanvas, R, kind); });
  };
  // Column and group spaces are switched separately, and a header row of zero size draws no space.
  if (ColumnsAppearance()->FillEmptySpaces()) {
    if (GetColumnsTopSize() > 0) {
      const fmx::TRectF e = GetColumnTopRightEmptyRect();
      // The rectangles are snapped to half pixels: top rows move half a pixel down and bottom rows
      // half a pixel up. Column spaces reach half a pixel past the right edge, while group spaces
      // stop half a pixel short of it.
      column({Int(e.Left) - 0.5f, Int(e.Top) + 0.5f, Int(e.Right) + 0.5f, Int(e.Bottom) + 0.5f}, true);
    }
    if (GetColumnsBottomSize() > 0) {
      const fmx::TRectF e = GetColumnBottomRightEmptyRect();
      column({Int(e.Left) - 0.5f, Int(e.Top) - 0.5f, Int(e.Right) + 0.5f, Int(e.Bottom) - 0.5f}, false);
    }
  }
  if (GroupsAppearance()->FillEmptySpaces()) {
    if (GetGroupsTopSize() > 0) {
      const fmx::TRectF e = GetGroupTopRightEmptyRect();
      group({Int(e.Left) - 0.5f, Int(e.Top) + 0.5f, Int(e.Right) - 0.5f, Int(e.Bottom) + 0.5f}, true);
    }
    if (GetGroupsBottomSize() > 0) {
      const fmx::TRectF e = GetGroupBottomRightEmptyRect();
      group({Int(e.Left) - 0.5f, Int(e.Top) - 0.5f, Int(e.Right) - 0.5f, Int(e.Bottom) - 0.5f}, false);
    }
  }
}

// Draws the vertical line at the right of the content. When the header rows span the full width,
// it also draws their left and right edges and a horizontal line where a header row is absent.
void TQUVFMXTreeView::DrawBorders(fmx::TCanvas& ACanvas) {
  const float opacity = AbsoluteOpacity();
  TQUVFMXTreeViewColumnsAppearance& columns = *ColumnsAppearance();
  TQUVFMXTreeViewGroupsAppearance& groups = *GroupsAppearance();
  const fmx::TRectF ct = GetColumnsTopRect(), cb = GetColumnsBottomRect(), gt = GetGroupsTopRect(),
                    gb = GetGroupsBottomRect();
  const bool hasCT = GetColumnsTopSize() > 0, hasCB = GetColumnsBottomSize() > 0, hasGT = GetGroupsTopSize() > 0,
             hasGB = GetGroupsBottomSize() > 0;
  // wide means a visible horizontal scroll bar or stretched columns. Otherwise only the content's
  // right line is drawn before returning.
  const bool wide = HorizontalScrollBar()->Visible() || columns.Stretch();
  TQUVFMXTreeViewCanvasState state = SaveStateEx(ACanvas);
  auto line = [&](float AX1, float AY1, float AX2, float AY2) { ACanvas.DrawLine({AX1, AY1}, {AX2, AY2}, opacity); };
  auto edges = [&](const fmx::TRectF& R) {
    line(Int(R.Left) + 0.5f, Int(R.Top) + 0.5f, Int(R.Left) + 0.5f, Int(R.Bottom) - 0.5f);
    line(Round(R.Right) - 0.5f, Int(R.Top) + 0.5f, Round(R.Right) - 0.5f, Int(R.Bottom) - 0.5f);
  };

  ACanvas.Stroke() = columns.TopStroke();
  // The line sits 1.5 pixels right of the rounded clip edge. For example, Right 200.4 gives 201.5,
  // so lineX is 200.5 when wide and 201.5 otherwise.
  const double x = Round(GetContentClipRect().Right) + 1.5;
  const float lineX = wide ? Int(x) - 0.5f : Int(x) + 0.5f;
  line(lineX, Int(ct.Bottom) + 0.5f, lineX, Int(cb.Top) - 0.5f);
  if (!wide) return;

  // Without a top column row, the column stroke draws the line under the top area. If a top group
  // row exists instead, that row's own line takes its place.
  if (hasCT)
    edges(ct);
  else if (!hasGT)
    line(Int(ct.Left) + 0.5f, Int(ct.Bottom) + 0.5f, Int(ct.Right) - 0.5f, Int(ct.Bottom) + 0.5f);
  ACanvas.Stroke() = columns.BottomStroke();
  if (hasCB)
    edges(cb);
  else if (!hasGB)
    line(Int(cb.Left) + 0.5f, Int(cb.Top) - 0.5f, Int(cb.Right) - 0.5f, Int(cb.Top) - 0.5f);
  ACanvas.Stroke() = groups.TopStroke();
  if (hasGT) {
    edges(gt);
    if (!hasCT) line(Int(gt.Left) + 0.5f, Int(gt.Bottom) + 0.5f, Int(gt.Right) - 0.5f, Int(gt.Bottom) + 0.5f);
  }
  ACanvas.Stroke() = groups.BottomStroke();
  if (hasGB) {
    edges(gb);
    if (!hasCB) line(Int(gb.Left) + 0.5f, Int(gb.Top) - 0.5f, Int(gb.Right) - 0.5f, Int(gb.Top) - 0.5f);
  }
}

// ---- Cell texts

void TQUVFMXTreeView::DrawText(fmx::TCanvas& ACanvas, const fmx::TRectF& ARect, const std::string& AText,
                               TQUVFMXTreeViewTextAlign AHorizontalAlign, TQUVFMXTreeViewTextAlign AVerticalAlign,
                               bool AWordWrap, TQUVFMXTreeViewTextTrimming ATrimming, float AAngle, bool AAllowMarkUp,
                               bool ATestAnchor, float AX, float AY, float AMinWidth, float AMinHeight,
                               std::string& AAnchor) {
  // A minimum height or width grows the box downward or rightward; -1 means no minimum.
  fmx::TRectF r = ARect;
  if (AMinHeight > -1 && r.Height() < AMinHeight) r.Bottom = r.Top + AMinHeight;
  if (AMinWidth > -1 && r.Width() < AMinWidth) r.Right = r.Left + AMinWidth;
  // The turned text box keeps the canvas matrix to put back.
  std::optional<TQUVFMXTreeViewCanvasState> turned;
  // For turned text, the canvas is rotated about the box's centre, and the box is rebuilt around
  // the origin with width and height swapped. For example, a 20x100 cell lays out its text in a
  // 100x20 box.
  if (AAngle != 0) {
    turned.emplace(SaveStateEx(ACanvas));
    const float w = r.Width(), h = r.Height();
    const fmx::TPointF centre{r.Left + w / 2, r.Top + h / 2};
    ACanvas.MultiplyMatrix(fmx::TMatrix::CreateRotation(AAngle * std::numbers::pi_v<float> / 180) *
                           fmx::TMatrix::CreateTranslation(centre.X, centre.Y));
    r = {-h / 2, -w / 2, h / 2, w / 2};
  }
  // AAnchor stays empty unless an anchor test over mark-up text finds a link.
  AAnchor.clear();
  // Mark-up is told from the whole text and drawn whole: its tags take no room, so a cut by
  // characters could drop them and show the rest as plain text.
  if (AAllowMarkUp && IsMarkUp(AText)) {
    std::string anchor, strip, focus;
    float tw = 0, th = 0;
    int32_t links = 0, mouseLink = 0;
    fmx::TRectF hover;
    // This first call is used for the size it returns in tw and th, so that the second call can
    // place the text by the alignments.
    HTMLDrawEx(ACanvas, AText, r, -1, -1, -1, -1, 0, false, true, false, false, false, AWordWrap, 0, 0, 0, 0, anchor,
               strip, focus, tw, th, links, mouseLink, hover, 0, BitmapContainer(), AbsoluteOpacity(), false);
    // Leading keeps the start, centre adds half the spare room, and trailing aligns the end. For
    // example, text 50 wide in a 100-wide box at 10 starts at 10, 35 or 60.
    auto place = [](float AStart, float ALength, float ASize, TQUVFMXTreeViewTextAlign AAlign) {
      return AAlign == tvtaCenter ? AStart + (ALength - ASize) / 2 : AAlign == tvtaTrailing ? ALength + AStart - ASize
                                                                                            : AStart;
    };
    const float x = place(r.Left, r.Width(), tw, AHorizontalAlign), y = place(r.Top, r.Height(), th, AVerticalAlign);
    TQUVFMXTreeViewCanvasState clip = SaveStateEx(ACanvas);
    // The mark-up is not trimmed, so it is clipped to the box.
    IntersectClipRectEx(ACanvas, clip, r);
    float xs = 0, ys = 0;
    // An anchor's text is blue, as in the HTML text controls; a link colour of 0 would draw it transparent.
    if (HTMLDrawEx(ACanvas, AText, {x, y, x + tw, y + th}, int32_t(Round(AX)), int32_t(Round(AY)), -1, -1, 0,
                   ATestAnchor, false, false, false, false, AWordWrap, fmx::TAlphaColors::Blue, 0, 0, 0, anchor, strip,
                   focus, xs, ys, links, mouseLink, hover, 0, BitmapContainer(), AbsoluteOpacity(), false))
      AAnchor = anchor;
    RestoreStateEx(clip, ACanvas);
  } else if (!ATestAnchor) {
    std::string fitted;
    // Texts longer than kMeasureWhole are first cut to the box by FitText, while shorter ones go
    // to the layout whole.
    if (AText.size() > kMeasureWhole) fitted = FitText(ACanvas, AText, r, AWordWrap);
    const std::string& text = AText.size() > kMeasureWhole ? fitted : AText;
    // The layout is created once and reused for every text drawn.
    if (!FTextLayout) FTextLayout = std::make_unique<fmx::TTextLayout>();
    fmx::TTextLayout& layout = *FTextLayout;
    layout.SetTopLeft({r.Left, r.Top});
    layout.SetText(text);
    layout.SetMaxSize({r.Width(), r.Height()});
    layout.SetWordWrap(AWordWrap);
    layout.SetOpacity(AbsoluteOpacity());
    layout.SetHorizontalAlign(ToTextAlign(AHorizontalAlign));
    layout.SetVerticalAlign(ToTextAlign(AVerticalAlign));
    layout.SetFont(ACanvas.Font());
    layout.SetColor(ACanvas.Fill().Color());
    // Trimming applies only without word wrap.
    layout.SetTrimming(AWordWrap ? fmx::TTextTrimming::None : ToTrimming(ATrimming));
    layout.RenderLayout(ACanvas);
  }
}
