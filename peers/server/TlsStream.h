// A connection's stream through TLS, for a server that requires client
// certificates: the handshake runs within the first reads and writes, so it
// counts against the login deadline like any other byte before the login.
// A failure (a plain client, a certificate the context refuses, a broken
// record) raises Exception with its reason; the server drops the connection
// with it.
#pragma once

#include <memory>

#include "peers/server/Stream.h"
#include "peers/tls/TlsContext.h"

namespace kxserver {

// Makes TLS streams of context, a server context that must outlive them.
TStreamFactory TlsStreams(const kxtls::TTlsContext& context);

}  // namespace kxserver
