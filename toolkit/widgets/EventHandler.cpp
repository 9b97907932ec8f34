/*
 * Passes an exception on to the global Application object's ShowException, declared never to
 * throw.
 */
#include "toolkit/widgets/EventHandler.h"

#include "toolkit/widgets/Application.h"

void ReportHandlerException(const std::exception_ptr& Error) noexcept {
  Application.ShowException(Error);
}
