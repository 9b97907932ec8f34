#pragma once

#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QWidget>

// A top-level window of the program, laid out by a designer file. Its background is painted in
// a system colour, button face unless designed otherwise, and when it is first shown the first
// control in its tab order has the focus. A window whose designed size, at the display's scale,
// does not fit the screen's free area opens at that area's size, its layout giving the controls
// the room there is.
class TForm : public QWidget {
  Q_OBJECT
  // The palette role the window's background is painted in.
  Q_PROPERTY(QPalette::ColorRole Color READ Color WRITE SetColor)
  // The pixel height of the window's font, which its controls inherit.
  Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)

 public:
  // A window of its own even when it has an Owner; the Owner only deletes it with itself.
  explicit TForm(QWidget* Owner = nullptr);

  // The palette role of the background.
  QPalette::ColorRole Color() const { return backgroundRole(); }
  void SetColor(QPalette::ColorRole Role) { setBackgroundRole(Role); }
  // The font's pixel size, or -1 while the font is given in points.
  int FontHeight() const { return font().pixelSize(); }
  // Throws EToolkitError unless Pixels is above 0.
  void SetFontHeight(int Pixels);

 protected:
  void showEvent(QShowEvent* Event) noexcept override;

 private:
  void FitToScreen();

  bool Shown = false;
};

// The client size of a window designed at Designed, whose frame takes Frame around it, on a
// screen whose free area is Available: Designed when the whole window fits there, otherwise
// the free area less the frame.
QSize FittedClientSize(const QSize& Designed, const QRect& Available, const QMargins& Frame);
