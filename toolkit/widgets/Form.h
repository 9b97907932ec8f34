#pragma once

#include <QPalette>
#include <QWidget>

// A top-level window of the program, laid out by a designer file. Its background is painted in
// a system colour, button face unless designed otherwise, and when it is first shown the first
// control in its tab order has the focus.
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
  void showEvent(QShowEvent* Event) override;

 private:
  bool Shown = false;
};
