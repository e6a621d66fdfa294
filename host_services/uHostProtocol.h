// Everything the trading host and a task library share: the window messages
// of the hand-over, the host record, the notification block, the answers and
// the notice levels. A host knows the task only through this header, the two
// entry points and the windows of the shared platform.
#pragma once

#include <cstdint>

#include "platform/win/Windows.h"

// Task to the main window of the host's application object: the number of
// the shared memory block that holds the connection string (0 = none), and
// the request that fills a buffer with it instead.
constexpr UINT WM_HOST_GET_SHAREMEM_ID = WM_USER + 307;
constexpr UINT WM_HOST_GET_CONNSTR = WM_USER + 206;
// Task to the host window of TTaskHostInfo: wParam a TTaskHostMsg, lParam 1.
constexpr UINT WM_TASK_NOTIFY = WM_USER + 100;
// Host to the task's window: stop after the current sleep and cycle, and the
// settings dialog; answered with TASK_STOP_ANSWER and TASK_CONFIG_ANSWER.
constexpr UINT WM_TASK_STOP = WM_USER + 101;
constexpr UINT WM_TASK_CONFIG = WM_USER + 207;
constexpr LRESULT TASK_STOP_ANSWER = 10;
constexpr LRESULT TASK_CONFIG_ANSWER = 1;

// The record the host and the task exchange handles through. Owned by the
// host; every field is pointer-sized.
struct TTaskHostInfo {
  HWND HostWnd = nullptr;        // in: target of every WM_TASK_NOTIFY
  void* Reserved = nullptr;      // never touched by the task
  void* Application = nullptr;   // in: the host's TApplication, adopted by the task
  void* MonitorForm = nullptr;   // out: the monitor window, a TForm of the shared platform
  void* TaskObject = nullptr;    // out: the engine, handed back to runvobreporttask
  HWND TaskWnd = nullptr;        // out: target of WM_TASK_STOP and WM_TASK_CONFIG
};

// Task's loop to the monitor window (the handle of MonitorForm) after every
// cycle, handled on the window's thread; once it is handled, the labels
// lblSampleCount, lblStopCount, lblUnuseCount and lblEffectiveCount of the
// form show the new counts. wParam belongs to the task.
constexpr UINT WM_TASK_MONITOR_COUNTS = WM_USER + 1;

// Levels of a notice.
constexpr int kNotifyInfo = 5;
constexpr int kNotifyError = 6;

// The block that goes with WM_TASK_NOTIFY. Allocated zero-filled for one
// message and released after the host has handled it.
struct TTaskHostMsg {
  TTaskHostInfo* HostInfo;
  int32_t Level;       // kNotifyInfo or kNotifyError
  const char* Text;    // NUL-terminated, valid while the message is handled
  char Reserved[512];  // not set by the task
};
