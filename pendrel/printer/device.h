// Printer connections: hand a block of bytes to unit n of a parallel or
// serial connection, or to the standard printer device, and say how many
// went. Unit n is /dev/lp<n> (or /dev/usb/lp<n> where the first does not
// exist) for parallel, /dev/ttyS<n> for serial; the standard printer device
// is what parallel unit 0 is. The environment can name each connection's
// device instead (PENDREL_LPT1.., PENDREL_COM1.., PENDREL_PRN): a device or
// file path, or socket://HOST[:PORT] for a printer that takes raw jobs over
// TCP, HOST resolved by the system's resolver. Each kind of connection
// is one open/write/finish entry, chosen by the form of the target.
//
// A connection opens on the job's first block and stays open until the
// job is finished; after a failure the next write opens it again, except a
// network connection once it stands: a printer that ends it (a FIN or a
// reset) before it has acknowledged the whole job has not printed it, and
// a new connection would start the printer in the middle of the job, so
// the loss is final. A terminal device gets its output processing turned
// off so every byte reaches the printer unchanged, and its settings back
// as they were when the job is finished or the run ends. Writes never
// raise SIGPIPE; a vanished reader shows as a failed write.
#pragma once

#include <sys/socket.h>

#include <cstddef>

#include "pendrel/settings/settings.h"

enum class DeviceKind { Parallel, Serial, Standard };

enum class DeviceStatus {
  Accepted,    // every byte went
  NotReady,    // cannot open or connect, the write failed, or no progress in time
  Lost,        // a network printer ended or broke the connection during the job
  BadSetting,  // the environment names something that can never work
};

// The size of the job that the next writes send, for messages.
void deviceStartJob(DeviceKind kind, int unit, std::size_t jobBytes);

// Writes bytes[0..n) and gives in *taken how many went (also when the
// status is not Accepted). Parallel and serial writes give up after the
// accept limit without progress (settings.h); the standard device waits
// for as long as it is open and takes nothing, or for the bound of a
// not-ready wait where there is one. giveUpAt (by waitClockMs; -1: none)
// cuts short every wait of a try in a not-ready wait (connecting, a name
// lookup, a byte taken) where the wait's bound comes first.
DeviceStatus deviceWrite(DeviceKind kind, int unit, const unsigned char* bytes, std::size_t n,
                         std::size_t* taken, const TimeLimits& limits, long giveUpAt);

// The end of the job: a network printer must confirm that it has all of
// it (it closes its side within the confirmation limit), then the
// connection closes. Accepted, or Lost.
DeviceStatus deviceFinish(DeviceKind kind, int unit, const TimeLimits& limits);

// The device the connection goes to (a path or socket://HOST:PORT), and
// the environment variable that names it, for messages.
const char* deviceTarget(DeviceKind kind, int unit);
const char* deviceVariable(DeviceKind kind, int unit);

// Why the last write or finish was not accepted (for messages).
const char* deviceProblem(DeviceKind kind, int unit);

// Why a socket://HOST[:PORT] target can never name a printer, or nullptr
// when it can. HOST is a host name (labels of 1 to 63 letters, digits,
// hyphens or underscores, not beginning or ending with a hyphen, joined by
// dots, at most 253 characters, an optional final dot), a dotted IPv4
// address, or an IPv6 address in brackets with an optional %zone.
const char* deviceSocketProblem(const char* target);

// A TCP (or local) connection to address within limitMs, in a wait that an
// ending signal ends: the connected non-blocking descriptor, or -1 with
// the system's reason in *error.
int deviceConnect(const struct sockaddr* address, socklen_t length, int limitMs, int* error);

// A TCP connection to HOST:PORT, HOST looked up by the system's resolver
// as socket:// hosts are (until giveUpAt by waitClockMs; -1: no end), each
// address tried within limitMs, in waits that an ending signal ends: the
// connected descriptor and its address, or -1 with the system's reason
// for the last attempt in problem.
int deviceConnectHost(const char* host, const char* port, int limitMs,
                      struct sockaddr_storage* address, socklen_t* length, char* problem,
                      std::size_t capacity, long giveUpAt);
