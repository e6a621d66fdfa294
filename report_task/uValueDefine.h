// Shared values of the report task: the host record and message numbers of
// the host protocol, the trading phases and the tolerant real comparisons of
// the host's function library.
#pragma once

#include "host_services/uHostFunctions.h"
#include "platform/win/Windows.h"

// The record the host and the task exchange handles through. Owned by the
// host; every field is pointer-sized.
struct TTaskHostInfo {
  HWND HostWnd = nullptr;        // in: target of every WM_TASK_NOTIFY
  void* Reserved = nullptr;      // never touched by the task
  void* Application = nullptr;   // in: the host's TApplication, adopted by the task
  void* MonitorForm = nullptr;   // out: the TFrmMonitor created for the host
  void* TaskObject = nullptr;    // out: the TTaskMain, handed back to runvobreporttask
  HWND TaskWnd = nullptr;        // out: target of WM_TASK_STOP and WM_TASK_CONFIG
};

// WM_TASK_STOP and WM_TASK_CONFIG (platform/win) are answered with these.
constexpr LRESULT TASK_STOP_ANSWER = 10;
constexpr LRESULT TASK_CONFIG_ANSWER = 1;

constexpr int kNotifyInfo = 5;
constexpr int kNotifyError = 6;

// Trading phases, from the database time as hhmmss.
constexpr int kPhaseNone = 0;
constexpr int kPhaseOpenAuction = 1;
constexpr int kPhaseCloseAuction = 2;
constexpr int kPhaseContinuous = 3;

// Phase of a time of day: opening auction up to 09:20:00, closing auction
// 14:57:00..14:58:00, continuous trading 09:30:00..14:57:00 (14:57:00 itself
// already closing), none otherwise.
int ZaredPhaseOf(int hhmmss);

// The four hhmmss bounds of the market's trading hours.
struct TMarketTime {
  int l_morning_open_time = 0;
  int l_morning_close_time = 0;
  int l_afternoon_open_time = 0;
  int l_afternoon_close_time = 0;
};

// Within the morning or afternoon session, both ends included.
bool IsWithinTradingHours(const TMarketTime& market, int hhmmss);

// Tolerant comparisons of the host's function library.
using HostFunctions::FEqual;
using HostFunctions::FLessEqual;
using HostFunctions::FMoreEqual;
using HostFunctions::FMoreThan;
