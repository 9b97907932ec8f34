#pragma once

#include <QPalette>
#include <QPushButton>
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

// A push button whose clicks reach their handlers through the toolkit: whatever a handler
// throws is shown by the application's standard error report right here, so that it never
// unwinds through Qt's widget code, which is built without exception support. With the focus,
// Enter presses it as Space does, default button or not.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* Parent = nullptr);

 signals:
  // Emitted on every click with the button as Sender; its handlers may throw.
  void OnClick(QObject* Sender);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void Click();
};
