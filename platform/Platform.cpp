#include "platform/Platform.h"

#include "platform/Haptics.h"
#include "platform/JavaBridge.h"
#include "platform/LocalNotifications.h"
#include "platform/UrlOpener.h"
#include "platform/WebRequests.h"
#include "platform/desktop/DesktopAppInfo.h"
#include "platform/desktop/DesktopHaptics.h"
#include "platform/desktop/DesktopJavaBridge.h"
#include "platform/desktop/DesktopLocalNotifications.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "platform/desktop/DesktopWebRequests.h"
#include "engine/core/World.h"

namespace df {
namespace {

struct Services {
  std::unique_ptr<IAppInfo> app;
  std::unique_ptr<IUrlOpener> url;
  std::unique_ptr<IHaptics> haptics;
  std::unique_ptr<ILocalNotifications> notifications;
  std::unique_ptr<IWebRequests> web;
  std::unique_ptr<IJavaBridge> java;
};

Services& S() {
  static Services s;
  return s;
}

// Created on first use, so a service that is replaced before it is used never starts
// (no stray worker thread, no data folder made under $HOME by a test).
template <typename T, typename Desktop>
T& Get(std::unique_ptr<T>& slot) {
  if (!slot) slot = std::make_unique<Desktop>();
  return *slot;
}

}  // namespace

IAppInfo& Platform::App() { return Get<IAppInfo, DesktopAppInfo>(S().app); }
IUrlOpener& Platform::Url() { return Get<IUrlOpener, DesktopUrlOpener>(S().url); }
IHaptics& Platform::Haptics() { return Get<IHaptics, DesktopHaptics>(S().haptics); }
ILocalNotifications& Platform::Notifications() {
  return Get<ILocalNotifications, DesktopLocalNotifications>(S().notifications);
}
IWebRequests& Platform::Web() { return Get<IWebRequests, DesktopWebRequests>(S().web); }
IJavaBridge& Platform::Java() { return Get<IJavaBridge, DesktopJavaBridge>(S().java); }

// A null service is left empty and recreated as the desktop one on next use.
void Platform::Install(std::unique_ptr<IAppInfo> s) { S().app = std::move(s); }
void Platform::Install(std::unique_ptr<IUrlOpener> s) { S().url = std::move(s); }
void Platform::Install(std::unique_ptr<IHaptics> s) { S().haptics = std::move(s); }
void Platform::Install(std::unique_ptr<ILocalNotifications> s) { S().notifications = std::move(s); }
void Platform::Install(std::unique_ptr<IWebRequests> s) { S().web = std::move(s); }
void Platform::Install(std::unique_ptr<IJavaBridge> s) { S().java = std::move(s); }

void Platform::ResetAll() {
  auto& s = S();
  // Reverse order of dependence: the notifications may ask the app facts for their folder.
  s.java.reset();
  s.web.reset();
  s.notifications.reset();
  s.haptics.reset();
  s.url.reset();
  s.app.reset();
}

void Platform::PumpMainThread() {
  auto& s = S();
  if (s.web) s.web->Poll();
  if (s.java) s.java->Poll();
}

DF_WORLD_PART(Platform, WorldStage::Platform) { Platform::ResetAll(); }

}  // namespace df
