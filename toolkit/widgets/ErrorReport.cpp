#include "toolkit/widgets/ErrorReport.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <array>
#include <new>
#include <utility>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/ErrorBox.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Measured on Linux: the first box, with its window, backing store and icons, took 1 MB.
constexpr std::size_t RoomForBox = std::size_t{4} << 20;

// The messages that need no memory to be had: they are the program's own constants.
QString OutOfMemory() noexcept {
  return QStringLiteral("Out of memory.");
}

// Error's message as the report shows it; may throw std::bad_alloc.
QString MessageOf(const std::exception_ptr& Error) {
  QString Text = QStringLiteral("An unexpected error occurred.");
  if (!Error) return Text;
  try {
    std::rethrow_exception(Error);
  } catch (const EToolkitError& E) {
    Text = E.Message();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& E) {
    Text = QString::fromUtf8(E.what());
  } catch (...) {
    return Text;
  }
  if (!Text.isEmpty() && Text.back().unicode() > u'.') Text += u'.';
  return Text;
}

bool IsStop(const std::exception_ptr& Error) noexcept {
  try {
    if (Error) std::rethrow_exception(Error);
  } catch (const EStopped&) {
    return true;
  } catch (...) {
  }
  return false;
}

void ShowMessageBox(const TErrorReport& Report) {
  TErrorBox Box(Report.Caption, Report.Text, Report.Owner);
  Box.exec();
}

#if defined(_WIN32)

// The system's own box, made by the system in memory of its own.
void ShowPlainly(const TErrorReport& Report) noexcept {
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(Report.Text.utf16()),
              reinterpret_cast<const wchar_t*>(Report.Caption.utf16()),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

#else

// A line on the standard error, encoded piece by piece on the stack, and the warning sound.
void ShowPlainly(const TErrorReport& Report) noexcept {
  std::array<char, 256> Piece{};
  std::size_t Used = 0;
  const auto Flush = [&] {
    for (std::size_t Written = 0; Written < Used;) {
      const ssize_t Now = write(STDERR_FILENO, Piece.data() + Written, Used - Written);
      if (Now <= 0) break;
      Written += static_cast<std::size_t>(Now);
    }
    Used = 0;
  };
  const auto Put = [&](const QString& Text) {
    const QStringView View(Text);
    for (qsizetype At = 0; At < View.size(); ++At) {
      if (Used + 4 > Piece.size()) Flush();
      char32_t Char = View[At].unicode();
      if (View[At].isHighSurrogate() && At + 1 < View.size() && View[At + 1].isLowSurrogate()) {
        Char = QChar::surrogateToUcs4(View[At], View[At + 1]);
        ++At;
      } else if (View[At].isSurrogate()) {
        Char = 0xFFFD;
      }
      if (Char < 0x80) {
        Piece[Used++] = static_cast<char>(Char);
      } else if (Char < 0x800) {
        Piece[Used++] = static_cast<char>(0xC0 | (Char >> 6));
        Piece[Used++] = static_cast<char>(0x80 | (Char & 0x3F));
      } else if (Char < 0x10000) {
        Piece[Used++] = static_cast<char>(0xE0 | (Char >> 12));
        Piece[Used++] = static_cast<char>(0x80 | ((Char >> 6) & 0x3F));
        Piece[Used++] = static_cast<char>(0x80 | (Char & 0x3F));
      } else {
        Piece[Used++] = static_cast<char>(0xF0 | (Char >> 18));
        Piece[Used++] = static_cast<char>(0x80 | ((Char >> 12) & 0x3F));
        Piece[Used++] = static_cast<char>(0x80 | ((Char >> 6) & 0x3F));
        Piece[Used++] = static_cast<char>(0x80 | (Char & 0x3F));
      }
    }
  };
  Put(Report.Caption);
  Put(QStringLiteral(": "));
  Put(Report.Text);
  Put(QStringLiteral("\n"));
  Flush();
  QApplication::beep();
}

#endif

}  // namespace

void TErrorReporting::Prepare() {
  if (!Room.Get()) Room = TLargeBlock(RoomForBox);
}

void TErrorReporting::Hold(const std::exception_ptr& Error) noexcept {
  if (Held || Showing || IsStop(Error)) return;
  try {
    Held = MessageOf(Error);
  } catch (...) {
    Held = OutOfMemory();
  }
}

void TErrorReporting::ShowHeld(const QString& Caption, QWidget* Fallback) noexcept {
  if (!Held || Showing) return;
  const QScopedValueRollback Busy(Showing, true);
  QWidget* Active = QApplication::activeWindow();
  // Without a window manager no window need ever become active.
  const TErrorReport Report{*std::exchange(Held, std::nullopt), Caption,
                            Active ? Active : Fallback};
  Room = TLargeBlock();
  try {
    if (Reporter)
      Reporter(Report);
    else
      ShowMessageBox(Report);
  } catch (...) {
    ShowPlainly(Report);
  }
  try {
    Prepare();
  } catch (...) {
    // Without the room, the next report of running out of memory may be shown plainly.
  }
}

TErrorReporter TErrorReporting::SetReporter(TErrorReporter NewReporter) noexcept {
  return std::exchange(Reporter, std::move(NewReporter));
}
