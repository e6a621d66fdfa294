// Workstation client of the Tuxedo domain (libwtuxws32.so, "wtuxws32.dll").
// A session belongs to a context; a thread works in one context at a time.
// The server is named by the environment variable WSNADDR, "//host:port"
// with host 127.0.0.1 or localhost. Every call that talks to the server
// (tpinit, tpcall, tpterm) ends within KX_TUX_DEADLINE seconds (5 when unset)
// and fails with TPETIME when the server has not answered by then.
//
// Failing calls return -1 (or null) and set the thread's tperrno. Entry
// points this client does not support exist so that loaders find them; they
// fail with TPEPROTO, whose tpstrerror text says so. TPESYSTEM has several
// causes: tpstrerror(TPESYSTEM) gives the calling thread's last one (the
// server unreachable, the connection broken off, the server's own answer, a
// failed system call) in its own words.
#pragma once

#include <cstdint>

extern "C" {

// Error numbers (ATMI).
enum {
  TPEABORT = 1, TPEBADDESC = 2, TPEBLOCK = 3, TPEINVAL = 4, TPELIMIT = 5, TPENOENT = 6,
  TPEOS = 7, TPEPERM = 8, TPEPROTO = 9, TPESVCERR = 10, TPESVCFAIL = 11, TPESYSTEM = 12,
  TPETIME = 13, TPETRAN = 14, TPGOTSIG = 15, TPERMERR = 16, TPEITYPE = 17, TPEOTYPE = 18,
};

constexpr long TPMULTICONTEXTS = 0x20;
constexpr long TPAPPAUTH = 2;  // tpchkauth: an application password is required
using TPCONTEXT_T = int32_t;
constexpr TPCONTEXT_T TPNULLCONTEXT = 0;

// Request buffer of tpinit: tpalloc("TPINIT", nullptr, 256).
struct TPINIT {
  char usrname[32];
  char cltname[32];
  char passwd[32];
  char grpname[32];
  int32_t flags;
  int32_t datalen;
  int64_t data;
  char reserved[112];
};
static_assert(sizeof(TPINIT) == 256);

// Buffer types: "TPINIT" (at least 256 bytes), "STRING" (NUL-terminated
// text), "CARRAY" (bytes). Unknown types fail with TPENOENT.
char* tpalloc(const char* type, const char* subtype, long size);
char* tprealloc(char* buffer, long size);
void tpfree(char* buffer);

// Connects to WSNADDR and logs in with usrname, cltname and passwd; the
// password itself is not sent, only its answer to the server's challenge.
// TPMULTICONTEXTS in flags starts a new context for the calling thread;
// without it a thread that already has a context keeps it. A wrong password
// fails with TPEPERM.
int tpinit(TPINIT* request);
// Ends the calling thread's context; 0 also when there is none.
int tpterm();
// Ends every context of the process.
int tpallterm();
int tpchkauth();

// Calls a service synchronously. idata is a tpalloc'd buffer (STRING: ilen
// may be 0); *odata, a tpalloc'd buffer or null, is resized to the reply.
// A service that fails returns -1 with TPESVCFAIL and its reply in *odata.
int tpcall(const char* service, const char* idata, long ilen, char** odata, long* olen, long flags);

int gettperrno();
long gettpurcode();
const char* tpstrerror(int err);

// The calling thread's context (TPNULLCONTEXT without one); flags must be 0.
int tpgetctxt(TPCONTEXT_T* context, long flags);
// Moves the calling thread into an existing context (or TPNULLCONTEXT).
int tpsetctxt(TPCONTEXT_T context, long flags);

char* tuxgetenv(const char* name);
int tuxputenv(const char* assignment);

}  // extern "C"
