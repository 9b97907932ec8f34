/*
 * Pushes Qt's wait cursor as an application override on construction and pops it on destruction.
 */
#include "toolkit/widgets/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

TBusyCursor::TBusyCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyCursor::~TBusyCursor() {
  // Qt keeps override cursors on a stack, so nested busy cursors unwind in reverse order.
  QGuiApplication::restoreOverrideCursor();
}
