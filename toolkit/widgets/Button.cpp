#include "toolkit/widgets/Button.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "toolkit/widgets/HeldInput.h"
#include "toolkit/widgets/KeptAlive.h"

namespace {

QString StageName(TStage Stage) {
  switch (Stage) {
    case TStage::Read:
      return QStringLiteral("Reading the file");
    case TStage::Split:
      return QStringLiteral("Finding the lines");
    case TStage::Load:
      return QStringLiteral("Laying out the cells");
    case TStage::Fit:
      return QStringLiteral("Fitting the columns");
    case TStage::Publish:
      return QStringLiteral("Showing the grid");
  }
  return {};
}

}  // namespace

TButton::TButton(QWidget* Parent) : QPushButton(Parent) {
  connect(this, &QAbstractButton::clicked, this, [this]() noexcept { Clicked(); });
}

void TButton::Clicked() noexcept {
  // Input kept while the command ran is delivered after it, and a press among it asked for the
  // command while it ran.
  if (Running || HeldInput::Delivering()) return;
  Guarded([&] {
    const QScopedValueRollback Busy(Running, true);
    const TKeptAlive Alive(
        [this](const std::optional<TStageProgress>& Now) noexcept { ShowProgress(Now); });
    OnClick(this);
  });
}

void TButton::ShowProgress(const std::optional<TStageProgress>& Now) noexcept {
  Shown = Now;
  update();
  if (Now && Now->Total > 0)
    Taskbar.Show(*this, Now->Done, Now->Total);
  else
    Taskbar.Hide(*this);
}

void TButton::paintEvent(QPaintEvent* Event) noexcept {
  Guarded([&] {
    if (Shown)
      PaintProgress(*Shown);
    else
      QPushButton::paintEvent(Event);
  });
}

// The face names the stage and how far it has come, and fills from the left along its bottom
// edge as it does: nothing on it can be operated.
void TButton::PaintProgress(const TStageProgress& Now) {
  QStylePainter Painter(this);
  QStyleOptionButton Face;
  initStyleOption(&Face);
  const int Percent = Now.Total > 0 ? static_cast<int>(Now.Done * 100 / Now.Total) : 0;
  Face.text = Now.Total > 0
                  ? QStringLiteral("%1 \u2014 %2 %").arg(StageName(Now.Stage)).arg(Percent)
                  : StageName(Now.Stage);
  Painter.drawControl(QStyle::CE_PushButton, Face);
  constexpr int Band = 3;
  const QRect Inside = rect().adjusted(2, 2, -2, -2);
  const int Filled =
      Now.Total > 0
          ? static_cast<int>(static_cast<std::uint64_t>(Inside.width()) * Now.Done / Now.Total)
          : 0;
  Painter.fillRect(QRect(Inside.left(), Inside.bottom() - Band + 1, Filled, Band),
                   palette().color(QPalette::Highlight));
}

void TButton::keyPressEvent(QKeyEvent* Event) noexcept {
  Guarded([&] {
    const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (!Enter || (Event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      QPushButton::keyPressEvent(Event);
      return;
    }
    Event->accept();
    // A held key presses once, as a held Space does.
    if (!Event->isAutoRepeat()) click();
  });
}
