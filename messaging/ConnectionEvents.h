// A connection callback that ignores every notification; a client derives
// from it and overrides the ones it watches.
#pragma once

#include "messaging/V9ADI.h"

class TIgnoredConnectionEvents : public TInterfacedObject<IConnectionCallback> {
 public:
  void OnConnect(IConnectionInterface*) override {}
  void OnSafeConnect(IConnectionInterface*) override {}
  void OnConnectionReady(IConnectionInterface*) override {}
  void OnAbnormalClose(IConnectionInterface*) override {}
  void OnSent(IConnectionInterface*, int32_t, int32_t, int32_t, int32_t) override {}
  void OnReceivedAck(IConnectionInterface*, int32_t, int32_t, int32_t) override {}
  void OnBusinessMessage(IConnectionInterface*, int32_t, const void*, int32_t) override {}
  void OnReceivedBiz(IConnectionInterface*, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void OnReceivedBizEx(IConnectionInterface*, int32_t, int32_t, int32_t) override {}
  void OnReceivedBizMsg(IConnectionInterface*, int32_t, int32_t, int32_t) override {}
  void OnReceivedReply(IConnectionInterface*, int32_t, int32_t, int32_t) override {}
  void OnReceivedNotice(IConnectionInterface*, int32_t, int32_t) override {}
  void OnClosed(IConnectionInterface*, int32_t, int32_t, int32_t) override {}
  void OnQueueFull(IConnectionInterface*, int32_t, int32_t, int32_t, int32_t) override {}
};
