#include "toolkit/widgets/ErrorReport.h"

#include <QApplication>
#include <new>
#include <utility>

#include "toolkit/text/Errors.h"
#include "toolkit/widgets/ErrorBox.h"

namespace {

QString MessageOf(const std::exception_ptr& Error) {
  QString Unknown = QStringLiteral("An unexpected error occurred");
  if (!Error) return Unknown;
  try {
    std::rethrow_exception(Error);
  } catch (const EToolkitError& E) {
    return E.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& E) {
    return QString::fromUtf8(E.what());
  } catch (...) {
    return Unknown;
  }
}

void ShowMessageBox(const TErrorReport& Report) {
  TErrorBox Box(Report.Caption, Report.Text, Report.Owner);
  Box.exec();
}

}  // namespace

void TErrorReporting::Show(const std::exception_ptr& Error, const QString& Caption,
                           QWidget* Fallback) const {
  QWidget* Active = QApplication::activeWindow();
  // Without a window manager no window need ever become active.
  TErrorReport Report{MessageOf(Error), Caption, Active ? Active : Fallback};
  if (!Report.Text.isEmpty() && Report.Text.back().unicode() > u'.') Report.Text += u'.';
  if (Reporter)
    Reporter(Report);
  else
    ShowMessageBox(Report);
}

TErrorReporter TErrorReporting::SetReporter(TErrorReporter NewReporter) noexcept {
  return std::exchange(Reporter, std::move(NewReporter));
}
