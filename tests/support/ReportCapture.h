#pragma once

#include <utility>
#include <vector>

#include "toolkit/widgets/Application.h"

// Takes the standard report's place for the life of the object.
class TCapturedReports {
 public:
  TCapturedReports()
      : Previous(Application.SetErrorReporter(
            [this](const TErrorReport& Report) { Reports.push_back(Report); })) {}
  ~TCapturedReports() { Application.SetErrorReporter(std::move(Previous)); }
  TCapturedReports(const TCapturedReports&) = delete;
  TCapturedReports& operator=(const TCapturedReports&) = delete;

  std::vector<TErrorReport> Reports;

 private:
  TErrorReporter Previous;
};
