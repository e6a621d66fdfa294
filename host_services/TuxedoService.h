// TTuxedoService: the calling thread's Tuxedo session and service calls
// through it, for the engine's quote step.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

class TTuxedoService : public TComponent {
 public:
  explicit TTuxedoService(TComponent* AOwner);

  // Starts a new session for the calling thread with TuxedoInit (5
  // attempts), which ends the thread's earlier one, and remembers its
  // context. Raises Exception with TuxedoInit's ErrorText on failure.
  void Connect();
  // CallService2C with the same arguments; 0 or more means success. The
  // session outlives this object until the thread's next TuxedoInit.
  int CallService(const std::string& ServiceName, const std::string& Input, std::string& Output,
                  BYTE Flags);

  bool Connected() const { return FConnected; }
  // The session's Tuxedo context; 0 until connected or without the
  // workstation client's context functions.
  int32_t Context() const { return FContext; }

 private:
  bool FConnected = false;
  int32_t FContext = 0;
};
