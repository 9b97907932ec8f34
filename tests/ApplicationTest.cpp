#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "tests/SystemTexts.h"
#include "tests/TestFiles.h"
#include "tests/support/ReportCapture.h"
#include "toolkit/text/Errors.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/EventLoop.h"
#include "toolkit/widgets/Guard.h"
#include "ui/Unit1.h"

namespace {

QString ReportedText(const std::exception_ptr& Error) {
  TCapturedReports Captured;
  Application.ShowException(Error);
  return Captured.Reports.size() == 1 ? Captured.Reports.front().Text : "(not one report)";
}

struct TTextCase {
  QString Given, Expected;
  friend void PrintTo(const TTextCase& Case, std::ostream* Out) {
    *Out << '"' << Case.Given.toStdString() << '"';
  }
};

class TitleRule : public testing::TestWithParam<TTextCase> {};

TEST_P(TitleRule, KeepsTheFirstCharacterAndLowersTheRestUpToTheFirstFullStop) {
  EXPECT_EQ(TExecutable::TitleOf(GetParam().Given), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Names, TitleRule,
                         testing::Values(TTextCase{"/opt/zelk/FiLLgRID.bin", "Fillgrid"},
                                         TTextCase{"/opt/zelk/ZelkGrid", "Zelkgrid"},
                                         TTextCase{"/opt/zelk/zELK.EXE", "zelk"},
                                         TTextCase{"/opt/zelk/Project1.tar.gz", "Project1"},
                                         TTextCase{"/opt/v1.2/ÜBER.exe", "Über"},
                                         TTextCase{"/opt/zelk/A", "A"},
                                         TTextCase{"/opt/zelk/.hidden", ""}));

class FullStopRule : public testing::TestWithParam<TTextCase> {};

// A full stop is added when the last character's code is above that of the full stop.
TEST_P(FullStopRule, EndsTheReportedMessage) {
  EXPECT_EQ(ReportedText(std::make_exception_ptr(EToolkitError(GetParam().Given))),
            GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopRule,
    testing::Values(TTextCase{"File not found", "File not found."},
                    TTextCase{"List index out of bounds (1)", "List index out of bounds (1)"},
                    TTextCase{"Version 2", "Version 2."}, TTextCase{"Done.", "Done."},
                    TTextCase{"Wait...", "Wait..."},
                    TTextCase{"Cannot open file \"x\"", "Cannot open file \"x\""},
                    TTextCase{"Stop!", "Stop!"}, TTextCase{"Range a-", "Range a-"},
                    TTextCase{"Folder /", "Folder /."}, TTextCase{"Ratio 1:", "Ratio 1:."},
                    TTextCase{"Trailing space ", "Trailing space "}, TTextCase{"Straße", "Straße."},
                    TTextCase{"", ""}));

struct TKindCase {
  const char* Name;
  std::exception_ptr Error;
  QString Expected;
  friend void PrintTo(const TKindCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ReportedKinds : public testing::TestWithParam<TKindCase> {};

TEST_P(ReportedKinds, ShowTheirMessageUnderTheTitle) {
  TCapturedReports Captured;
  Application.ShowException(GetParam().Error);
  ASSERT_EQ(Captured.Reports.size(), 1u);
  EXPECT_EQ(Captured.Reports.front().Text, GetParam().Expected);
  EXPECT_EQ(Captured.Reports.front().Caption, "zelk_ui_tests");
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, ReportedKinds,
    testing::Values(
        TKindCase{"Toolkit", std::make_exception_ptr(EFileOpenError("/tmp/ä.csv", "Gone.\n")),
                  "Cannot open file \"/tmp/ä.csv\". Gone."},
        TKindCase{"OutOfMemory", std::make_exception_ptr(std::bad_alloc()), "Out of memory."},
        TKindCase{"Standard", std::make_exception_ptr(std::runtime_error("Grüße aus Köln")),
                  "Grüße aus Köln."},
        TKindCase{"Other", std::make_exception_ptr(42), "An unexpected error occurred."}),
    [](const testing::TestParamInfo<TKindCase>& Info) { return Info.param.Name; });

TEST(ErrorReport, IsAModalCriticalBoxWithOneButtonOwnedByTheActiveWindow) {
  // The box itself, not what the tests put in its place.
  TErrorReporter Tests = Application.SetErrorReporter({});
  TForm1 Form;
  Form.show();
  Form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));

  QMessageBox* Seen = nullptr;
  QString Text, Caption;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  Qt::TextFormat Format = Qt::AutoText;
  bool Modal = false;
  QWidget* Owner = nullptr;
  QTimer::singleShot(0, [&] {
    Seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Seen) return;
    Text = Seen->text();
    Caption = Seen->windowTitle();
    Icon = Seen->icon();
    Buttons = Seen->standardButtons();
    Format = Seen->textFormat();
    Modal = Seen->isModal();
    Owner = Seen->parentWidget();
    QTest::keyClick(Seen, Qt::Key_Return);
  });
  // Markup in a message is shown as it is.
  Application.ShowException(std::make_exception_ptr(EToolkitError("<b>Not bold</b>")));

  ASSERT_NE(Seen, nullptr) << "no message box was shown";
  EXPECT_EQ(Text, "<b>Not bold</b>.");
  EXPECT_EQ(Format, Qt::PlainText);
  EXPECT_EQ(Caption, "zelk_ui_tests");
  EXPECT_EQ(Icon, QMessageBox::Critical);
  EXPECT_EQ(Buttons, QMessageBox::Ok);
  EXPECT_TRUE(Modal);
  EXPECT_EQ(Owner, &Form);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  Application.SetErrorReporter(std::move(Tests));
}

// A box that cannot be made, for want of memory above all, falls back to a plain report and the
// program goes on: the next report is shown as ever.
TEST(ErrorReport, AReportThatCannotBeMadeDoesNotEndTheProgram) {
#if defined(_WIN32)
  // There the plain report is the system's own box, which waits for its OK like any other.
  QTimer Dismiss;
  QObject::connect(&Dismiss, &QTimer::timeout, [] {
    if (HWND Box = FindWindowW(L"#32770", L"zelk_ui_tests")) PostMessageW(Box, WM_COMMAND, IDOK, 0);
  });
  Dismiss.start(100);
#endif
  std::vector<QString> Received;
  TErrorReporter Previous = Application.SetErrorReporter([&](const TErrorReport& Report) {
    Received.push_back(Report.Text);
    if (Received.size() == 1) throw std::bad_alloc();
  });
  Application.ShowException(std::make_exception_ptr(std::bad_alloc()));
  Application.ShowException(std::make_exception_ptr(EToolkitError("Next")));
  Application.SetErrorReporter(std::move(Previous));
  EXPECT_EQ(Received, (std::vector<QString>{"Out of memory.", "Next."}));
}

// An object whose handling of an event throws, through the toolkit's guard, as a paint may
// for want of memory; Nested events are sent to it from inside the first.
class TThrowingObject final : public QObject {
 public:
  int Nested = 0;

 protected:
  bool event(QEvent* Event) noexcept override {
    if (Event->type() != QEvent::User) return QObject::event(Event);
    return Guarded([&] {
      if (Nested > 0) {
        --Nested;
        QEvent Inner(QEvent::User);
        QCoreApplication::sendEvent(this, &Inner);
      }
      throw std::bad_alloc();
      return true;
    });
  }
};

// The report is made once the event in which the error came has been delivered, never inside
// it (a box shown from a paint would run an event loop within the paint), and a failure that
// repeats meanwhile gives one report, not a box for each.
TEST(ErrorReport, IsShownOnceTheEventHasBeenDeliveredAndOnlyOnce) {
  TThrowingObject Object;
  Object.Nested = 3;
  std::vector<bool> WhileDelivering;
  TErrorReporter Previous = Application.SetErrorReporter([&](const TErrorReport& Report) {
    WhileDelivering.push_back(TEventLoop::Delivering());
    // Another failure while this one is shown is dropped too.
    Application.ShowException(std::make_exception_ptr(EToolkitError("While shown")));
    EXPECT_EQ(Report.Text, "Out of memory.");
  });
  QEvent Event(QEvent::User);
  QCoreApplication::sendEvent(&Object, &Event);
  EXPECT_EQ(WhileDelivering, std::vector<bool>{false});
  QCoreApplication::sendEvent(&Object, &Event);
  EXPECT_EQ(WhileDelivering, (std::vector<bool>{false, false}));
  Application.SetErrorReporter(std::move(Previous));
}

TEST(ApplicationObject, ExeNameIsTheFullPathOfTheRunningProgram) {
  const QFileInfo Exe(Application.ExeName());
  EXPECT_TRUE(Exe.isAbsolute());
  EXPECT_TRUE(Exe.isExecutable());
  EXPECT_EQ(Exe.fileName(), ProgramFileName("zelk_ui_tests"));
  EXPECT_EQ(Application.Title(), "zelk_ui_tests");
}

// A program may start the toolkit and end without running the event loop, as one whose window
// could not be made does. It ends cleanly and, on a normal start, prints nothing: not even
// where Qt would warn that it made a runtime folder of its own, or about fonts.
TEST(ApplicationObject, AProgramMayEndWithoutRunningTheLoop) {
  for (const QStringList& Arguments :
       {QStringList(), QStringList{"form"}, QStringList{"messages"}}) {
    QProcess Child;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove("XDG_RUNTIME_DIR");
#ifndef Q_OS_WIN
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
#endif
    Child.setProcessEnvironment(Environment);
    Child.start(ZELK_START_AND_END, Arguments);
    ASSERT_TRUE(Child.waitForFinished(60'000)) << Arguments.join(' ').toStdString();
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit) << Arguments.join(' ').toStdString();
    EXPECT_EQ(Child.exitCode(), 0) << Arguments.join(' ').toStdString();
    // Qt's font warnings are dropped with the rest; any other message reaches Qt's handler,
    // which on Windows hands a program without a console's messages to the debugger.
#ifdef Q_OS_WIN
    const std::string Expected;
#else
    const std::string Expected = Arguments == QStringList{"messages"} ? "kept\n" : "";
#endif
    EXPECT_EQ(Child.readAllStandardError().toStdString(), Expected)
        << Arguments.join(' ').toStdString();
  }
}

}  // namespace
