#include "permission_table.h"

#include <gtest/gtest.h>

namespace {

using webshell::Frame;
using webshell::detail::PagePermission;
using webshell::detail::PermissionAnswer;
using webshell::detail::PermissionState;

constexpr auto kGrant = PermissionAnswer::kGrant;
constexpr auto kDeny = PermissionAnswer::kDeny;

TEST(PermissionTable, WhatThePanelIsGrantedAndNothingElse) {
  struct Case {
    PagePermission kind;
    PermissionAnswer top_page;  // asked by the panel as the top-level page
    PermissionAnswer unnamed;   // asked where the platform names no frame (WebKitGTK)
  };
  const Case cases[] = {
      {PagePermission::kNotifications, kGrant, kGrant},  // the engine keeps it to the top page's origin
      {PagePermission::kFullscreen, kGrant, kGrant},     // a frame needs the page's allowfullscreen
      {PagePermission::kScreenWakeLock, kGrant, kGrant}, {PagePermission::kGeolocation, kDeny, kDeny},
      {PagePermission::kCamera, kDeny, kDeny},           {PagePermission::kMicrophone, kDeny, kDeny},
      {PagePermission::kScreenCapture, kDeny, kDeny},    {PagePermission::kClipboardRead, kDeny, kDeny},
      {PagePermission::kPointerLock, kDeny, kDeny},      {PagePermission::kStorageAccess, kDeny, kDeny},
      {PagePermission::kDeviceInfo, kDeny, kDeny},       {PagePermission::kMediaKeys, kDeny, kDeny},
      {PagePermission::kMediaPlugins, kDeny, kDeny},     {PagePermission::kOther, kDeny, kDeny},
  };
  for (const auto& c : cases) {
    auto name = static_cast<int>(c.kind);
    EXPECT_EQ(permission_answer(c.kind, true, Frame::kMain), c.top_page) << name;
    EXPECT_EQ(permission_answer(c.kind, true, Frame::kUnknown), c.unnamed) << name;
    // Never a frame the platform names, and never a page that holds no grants.
    EXPECT_EQ(permission_answer(c.kind, true, Frame::kSub), kDeny) << name;
    for (auto frame : {Frame::kMain, Frame::kUnknown, Frame::kSub})
      EXPECT_EQ(permission_answer(c.kind, false, frame), kDeny) << name;
  }
}

// A query says what a request would get: "granted" where the panel's request is granted wherever
// it comes from, "denied" otherwise, never "prompt".
TEST(PermissionTable, QueriesReportWhatARequestGets) {
  for (const auto& row : webshell::detail::permission_table()) {
    EXPECT_EQ(&webshell::detail::permission_row(row.kind), &row);
    for (bool holds : {true, false}) {
      bool granted = permission_answer(row.kind, holds, Frame::kUnknown) == kGrant;
      EXPECT_EQ(permission_state(row.kind, holds),
                granted ? PermissionState::kGranted : PermissionState::kDenied)
          << static_cast<int>(row.kind);
    }
  }
  struct Query {
    const char* name;
    PagePermission kind;
  };
  const Query queries[] = {
      {"notifications", PagePermission::kNotifications},
      {"geolocation", PagePermission::kGeolocation},
      {"camera", PagePermission::kCamera},
      {"microphone", PagePermission::kMicrophone},
      {"screen-wake-lock", PagePermission::kScreenWakeLock},
      {"display-capture", PagePermission::kScreenCapture},
      {"push", PagePermission::kOther},
      {"midi", PagePermission::kOther},
      {"", PagePermission::kOther},
  };
  for (const auto& q : queries) EXPECT_EQ(webshell::detail::permission_of_query(q.name), q.kind) << q.name;
  EXPECT_EQ(permission_state(webshell::detail::permission_of_query("push"), true), PermissionState::kDenied);
}

}  // namespace
